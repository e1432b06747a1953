// The physics modes of an instance: ground following, matching the ground's
// slope, floating on the water and rocking on its waves. Each acts on the
// backing entity only; the caller copies the result into the instance.
#include <algorithm>
#include <cmath>

#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
// The slope is sampled this far from the instance along x and z.
constexpr float kSlopeSpan = 100.0f;

float GroundAt(KX_Terrain* terrain, float x, float z) {
  return KX_GetTerrainHeight(terrain, x, z, terrain->Sets[0].Heightfield, terrain->Sets[0].TileMap);
}

// The angle between u and the ground plane, in degrees. The argument of acos
// is held within [-1, 1] so that rounding never makes it NaN.
float SlopeAngle(const float* u) {
  const float flat = u[0] * u[0] + u[2] * u[2];
  const float length = std::sqrt(flat + u[1] * u[1]) * std::sqrt(flat);
  if (!(length > 0.0f)) return 0.0f;
  return std::acos(std::clamp(flat / length, -1.0f, 1.0f)) * kDegreesPerRadian;
}

}  // namespace

void OM_PhysicsGround(OM_Entity* e) {
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  const float* p = OM_BackingPosition(e);
  if (!terrain || !p) return;
  const float x = p[0], z = p[2];
  OM_PositionBacking(e, x, GroundAt(terrain, x, z) + e->HoverHeight, z);
}

void OM_PhysicsFloat(OM_Entity* e) {
  const float* p = OM_BackingPosition(e);
  if (!p) return;
  const float x = p[0], z = p[2];
  OM_PositionBacking(e, x, LevelInfo.WaterHeight, z);
}

void OM_PhysicsFloatWave(OM_Entity* e) {
  OM_PhysicsFloat(e);
  const float* p = OM_BackingPosition(e);
  const float* angles = OM_BackingAngles(e);
  if (!p || !angles) return;
  const TW_LevelInfoRecord& li = LevelInfo;
  const float* amplitude = li.WaveAmplitude;
  const float* frequency = li.WaveFrequency;
  const float* phase = li.WavePhase;
  const float x = p[0], z = p[2], yaw = angles[1];
  float ax, az;
  // Characters add the phase before the frequency scales it, the other
  // kinds after: both are kept, since levels are tuned to what they see.
  if (e->Character) {
    ax = amplitude[0] * std::sin((x + phase[0]) * frequency[0]);
    az = amplitude[1] * std::sin((z + phase[1]) * frequency[1]);
  } else {
    ax = amplitude[0] * std::sin(frequency[0] * x + phase[0]);
    az = amplitude[1] * std::sin(frequency[1] * z + phase[1]);
  }
  OM_RotateBackingAbs(e, ax, yaw, az);
}

void OM_PhysicsMatchSlope(OM_Entity* e) {
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain) return;
  OM_PhysicsGround(e);
  const float* at = OM_BackingPosition(e);
  const float* angles = OM_BackingAngles(e);
  if (!at || !angles) return;
  const float p[3] = {at[0], at[1], at[2]};
  const float yaw = angles[1];
  OM_RotateBackingAbs(e, 0, 0, 0);

  const float offsets[4][2] = {
      {kSlopeSpan, kSlopeSpan}, {-kSlopeSpan, kSlopeSpan}, {-kSlopeSpan, -kSlopeSpan}, {kSlopeSpan, -kSlopeSpan}};
  float g[4][3], d[4];
  for (int i = 0; i < 4; ++i) {
    g[i][0] = p[0] + offsets[i][0];
    g[i][2] = p[2] + offsets[i][1];
    g[i][1] = GroundAt(terrain, g[i][0], g[i][2]);
    d[i] = p[1] - g[i][1];
  }
  const float u[3] = {g[0][0] - g[1][0], g[0][1] - g[1][1], g[0][2] - g[1][2]};
  const float v[3] = {g[3][0] - g[0][0], g[3][1] - g[0][1], g[3][2] - g[0][2]};
  float roll = SlopeAngle(u), pitch = SlopeAngle(v);
  if (!(d[0] < d[1])) roll = -roll;
  if (!(d[3] < d[0])) pitch = -pitch;
  OM_RotateBackingAbs(e, pitch, yaw, roll);
}

void OM_ApplyPhysics(OM_Entity* e) {
  if (!e) return;
  switch (e->PhysicsMode) {
    case OM_PHYSICS_GROUND: OM_PhysicsGround(e); break;
    case OM_PHYSICS_MATCH_SLOPE: OM_PhysicsMatchSlope(e); break;
    case OM_PHYSICS_FLOAT: OM_PhysicsFloat(e); break;
    case OM_PHYSICS_FLOAT_WAVE: OM_PhysicsFloatWave(e); break;
    default: break;  // none, bounce and unknown modes leave the instance as it is
  }
}
