// Wrap-around on a repeating terrain: positions are shifted by whole terrain
// extents so that they lie within half an extent of the camera.
#include <cmath>

#include "CHR_Character.h"
#include "KXBSP.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"

namespace {

enum class Offset { Rounded, Truncated };

// Shifts (x, z) next to the camera; true when it moved. The offsets from the
// camera are taken once as whole numbers. They are kept in double precision,
// where rounding or truncating any finite float is exact and defined, so a
// position far beyond the int range still compares as its integer would.
// Whether positions repeat at all: a terrain that wraps, seen from a camera.
bool Wraps() { return Terrain_Globals.Terrain && !LevelInfo.NoWrap && KX_Globals.ActiveCamera; }

bool Fix(float* position, Offset kind) {
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  if (!Wraps()) return false;
  if (!std::isfinite(position[0]) || !std::isfinite(position[2])) return false;
  const double cell = terrain->CellSize;
  const double W = double(terrain->Width) * cell, D = double(terrain->Height) * cell;
  const double hW = double(terrain->Width / 2) * cell, hD = double(terrain->Height / 2) * cell;
  auto whole = [kind](double v) { return kind == Offset::Rounded ? std::nearbyint(v) : std::trunc(v); };
  const double ox = whole(double(position[0]) - camera->Source[0]);
  const double oz = whole(double(position[2]) - camera->Source[2]);
  // A terrain without cells (no heightfield) has nothing to repeat.
  bool moved = false;
  if (W > 0 && ox >= hW) {
    position[0] = float(position[0] - W), moved = true;
  } else if (W > 0 && ox <= -hW) {
    position[0] = float(position[0] + W), moved = true;
  }
  if (D > 0 && oz >= hD) {
    position[2] = float(position[2] - D), moved = true;
  } else if (D > 0 && oz <= -hD) {
    position[2] = float(position[2] + D), moved = true;
  }
  return moved;
}

}  // namespace

void OM_EntityCoordinateFix(KX_Entity* entity) {
  if (entity && Fix(entity->Transform.Position, Offset::Rounded)) entity->Flags |= KX_ENTITY_STALE;
}

void OM_CharacterCoordinateFix(CHR_CharacterEntity* character) {
  if (!character || !character->LayerEntities || !character->LayerEntities[0] || !Wraps()) return;
  float position[3];
  for (int a = 0; a < 3; ++a) position[a] = character->LayerEntities[0]->Transform.Position[a];
  Fix(position, Offset::Truncated);
  // The character is placed, shifted or not, so that its layers line up
  // again; its first layer stays where the fix put it. Positioning adds each
  // layer's mesh offset, so the first layer's is taken off first, or a
  // character with one would drift by it at every fix.
  const CHR_CharacterType* type = character->Type;
  const float* offset = type && type->Layers && type->NumLayers > 0 ? type->Layers[0].MeshOffset : nullptr;
  for (int a = 0; a < 3 && offset; ++a) position[a] -= offset[a];
  CHR_PositionEntity(character, position[0], position[1], position[2]);
}

void OM_BSPEntityCoordinateFix(KXBSP_Entity* entity) {
  if (entity) Fix(entity->Position, Offset::Truncated);
}

void OM_PointCoordinateFix(float* point) {
  if (point) Fix(point, Offset::Truncated);
}

int32_t OM_NodeCoordinateFix(OM_Entity* instance) {
  if (!instance) return 0;
  const float x = instance->Pos[0], z = instance->Pos[2];
  if (instance->Character) {
    OM_CharacterCoordinateFix(instance->Character);
  } else if (instance->BSPEntity) {
    OM_BSPEntityCoordinateFix(instance->BSPEntity);
  } else if (instance->Entity) {
    OM_EntityCoordinateFix(instance->Entity);
  }
  const float* position = nullptr;
  if (!instance->Character && instance->BSPEntity) {
    position = instance->BSPEntity->Position;
  } else if (const KX_Entity* shown = OM_ShownEntity(instance)) {
    position = shown->Transform.Position;
  }
  if (position)
    for (int a = 0; a < 3; ++a) instance->Pos[a] = position[a];
  if (instance->CollisionBSPEntity) OM_BSPEntityCoordinateFix(instance->CollisionBSPEntity);
  return instance->Pos[0] != x || instance->Pos[2] != z ? 1 : 0;
}
