// Bodies against a level's brushes: a sphere swept from a start to an end
// point through a BSP entity, sliding along what it meets and climbing
// steps (KXBSP_CollisionCheck), or stopped with the normal of what stopped
// it (KXBSP_TraceCheck). The work is done in the entity's space and the
// level's axes; the level's planes and boxes take the entity's scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "KXBSP_Internal.h"

namespace {

constexpr int32_t kIterations = 4;
constexpr uint32_t kSurfacePassable = 0x80;
constexpr uint32_t kSurfaceNonSolid = 0x400;
constexpr float kFloorNormal = 0.8f;     // world vertical component of floors and ceilings
constexpr float kSmallMotion = 0.1f;     // slid motion components below this are dropped
constexpr float kSlidePush = 0.3f;       // off the plane after a hit
constexpr float kProbePush = 0.1f;
constexpr float kBackOff = 0.1f;         // a safe point this far back along the move
constexpr float kShortMove = 1.0f;
constexpr float kSolidRetreat = 0.01f;   // of the motion, when the end lies in a brush

enum : int32_t { kTouchedFloor = 1, kTouchedWall = 2, kStartedInSolid = 4 };

using Vec = std::array<float, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Mul(const Vec& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot(const float* a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The work of one test; rebuilt by every call.
struct CollisionWork {
  const KXBSP_Entity* Entity = nullptr;
  const KXBSP_Level* Level = nullptr;
  float Scale = 1.0f;
  // Gathered brushes, in discovery order, and one mark per brush (both
  // sized by the level, whatever its brush count). The marks set are
  // always those of the listed brushes, so only they are cleared again.
  std::vector<int32_t> Brushes;
  std::vector<uint8_t> Marks;
  int32_t Low[3] = {}, High[3] = {};  // the region being gathered
  // Every region gathered so far: the straight move's, then those a slide
  // reached beyond it.
  std::vector<std::array<int32_t, 6>> Regions;
  const float* Box = nullptr;
  const float* LowMargin = nullptr;
  const float* HighMargin = nullptr;
  float Radius = 0.0f;
  // Result of the last trace.
  Vec End{};
  float Fraction = 1.0f;
  int32_t HitSide = -1;
  int32_t StartSolid = 0;
};

CollisionWork g_work;
// The normal of the last surface a trace test hit, engine axes; kept
// between tests.
Vec g_lastHitNormal{0, 1, 0};

bool BoxApart(const int32_t* min, const int32_t* max) {
  const float s = g_work.Scale;
  for (int k = 0; k < 3; ++k)
    if (float(max[k]) * s < float(g_work.Low[k]) || float(min[k]) * s > float(g_work.High[k])) return true;
  return false;
}

void GatherLeaf(int32_t l) {
  const KXBSP_Level& level = *g_work.Level;
  const KXBSP_Leaf& leaf = level.Leaves[l];
  if (BoxApart(leaf.Min, leaf.Max)) return;
  for (int32_t i = 0; i < leaf.NumLeafBrushes; ++i) {
    const int32_t b = level.LeafBrushes[leaf.FirstLeafBrush + i];
    if (g_work.Marks[size_t(b)]) continue;
    g_work.Marks[size_t(b)] = 1;
    g_work.Brushes.push_back(b);
  }
}

void GatherNode(int32_t n) {
  const KXBSP_Level& level = *g_work.Level;
  if (BoxApart(level.Nodes[n].Min, level.Nodes[n].Max)) return;
  for (;;) {
    const KXBSP_Node& node = level.Nodes[n];
    if (node.Front < 0)
      GatherLeaf(-1 - node.Front);
    else
      GatherNode(node.Front);
    if (node.Back < 0) {
      GatherLeaf(-1 - node.Back);
      return;
    }
    n = node.Back;
    if (BoxApart(level.Nodes[n].Min, level.Nodes[n].Max)) return;
  }
}

// The region a move from a by v sweeps with the box, widened by the
// margins: low x, y, z, then high.
std::array<int32_t, 6> SweptRegion(const Vec& a, const Vec& v) {
  std::array<int32_t, 6> region;
  for (int k = 0; k < 3; ++k) {
    float low = a[k] + g_work.Box[k], high = a[k] + g_work.Box[3 + k];
    if (v[k] >= 0)
      high += v[k];
    else
      low += v[k];
    region[size_t(k)] = int32_t(std::trunc(low + g_work.LowMargin[k]));
    region[size_t(3 + k)] = int32_t(std::trunc(high + g_work.HighMargin[k]));
  }
  return region;
}

bool Covered(const std::array<int32_t, 6>& region) {
  for (const auto& g : g_work.Regions) {
    bool inside = true;
    for (size_t k = 0; k < 3; ++k) inside = inside && region[k] >= g[k] && region[3 + k] <= g[3 + k];
    if (inside) return true;
  }
  return false;
}

// Makes sure the brushes a move from a by v may meet are gathered: a slide
// turned by a surface can leave the region of the straight move (down
// through a floor the straight move never came near), so each of its moves
// gathers what lies in its own region too, after the brushes already
// listed.
void Reach(const Vec& a, const Vec& v) {
  const std::array<int32_t, 6> region = SweptRegion(a, v);
  if (Covered(region)) return;
  for (size_t k = 0; k < 3; ++k) {
    g_work.Low[k] = region[k];
    g_work.High[k] = region[3 + k];
  }
  g_work.Regions.push_back(region);
  GatherNode(0);
}

void Gather(const Vec& a, const Vec& v, const float* box, const float* lowMargin, const float* highMargin) {
  g_work.Radius = (box[3] - box[0]) / 2;
  g_work.Box = box;
  g_work.LowMargin = lowMargin;
  g_work.HighMargin = highMargin;
  if (g_work.Marks.size() != g_work.Level->NumBrushes) {
    g_work.Marks.assign(g_work.Level->NumBrushes, 0);
  } else {
    for (int32_t b : g_work.Brushes) g_work.Marks[size_t(b)] = 0;
  }
  g_work.Brushes.clear();
  g_work.Regions.clear();
  Reach(a, v);
}

// Brushes that bodies pass through: surfaces marked so, and sky while the
// sky is not shown.
bool Passable(const KXBSP_Brush& brush) {
  const KXBSP_Level& level = *g_work.Level;
  const KXBSP_Texture& texture = level.Textures[brush.Texture];
  if (uint32_t(texture.SurfaceFlags) & (kSurfacePassable | kSurfaceNonSolid)) return true;
  if (KXBSP_Globals.SkySwitch == 0 && level.TextureShaders) {
    const int32_t shader = level.TextureShaders[brush.Texture];
    if (shader >= 0 && shader < KXBSP_MAX_SHADERS) {
      const KXBSP_ShaderRecord* record = KXBSP_Globals.Shaders[shader].Record;
      if (record && (record->Flags & KXBSP_SHADER_SKY)) return true;
    }
  }
  return false;
}

// The sphere from a to b against the gathered brushes: the point where it
// first touches one, its fraction of the way and the side touched.
void Trace(const Vec& a, const Vec& b) {
  const KXBSP_Level& level = *g_work.Level;
  const float scale = g_work.Scale, radius = g_work.Radius;
  g_work.End = b;
  g_work.Fraction = 1.0f;
  g_work.HitSide = -1;
  g_work.StartSolid = 0;
  for (int32_t index : g_work.Brushes) {
    const KXBSP_Brush& brush = level.Brushes[index];
    if (Passable(brush)) continue;
    Vec s = a, e = g_work.End;
    float enter = 0.0f, leave = g_work.Fraction;
    bool inside = true, missed = false;
    int32_t side = -1;
    for (int32_t j = 0; j < brush.NumSides; ++j) {
      const KXBSP_Plane& plane = level.Planes[level.BrushSides[brush.FirstSide + j].Plane];
      const float d1 = Dot(plane.Normal, s) - scale * plane.Distance - radius;
      const float d2 = Dot(plane.Normal, e) - scale * plane.Distance - radius;
      if (d1 >= 0 && d2 >= 0) {
        missed = true;
        break;
      }
      if ((d1 >= 0) == (d2 >= 0)) continue;
      const float f = d1 / (d1 - d2);
      const Vec x = Add(s, Mul(Sub(e, s), f));
      const float g = enter + (leave - enter) * f;
      if (d1 < 0) {
        e = x;
        leave = g;
      } else {
        s = x;
        enter = g;
        side = brush.FirstSide + j;
        inside = false;
      }
    }
    if (missed) continue;
    if (inside) {
      g_work.End = a;
      g_work.Fraction = 0.0f;
      g_work.HitSide = -1;
      g_work.StartSolid = 1;
      return;
    }
    // The side is the trace's only when the brush is hit: a brush missed at
    // a later side leaves the trace as it was.
    g_work.End = s;
    g_work.Fraction = enter;
    g_work.HitSide = side;
  }
}

Vec SideNormal(int32_t side) {
  const KXBSP_Level& level = *g_work.Level;
  const float* n = level.Planes[level.BrushSides[side].Plane].Normal;
  return {n[0], n[1], n[2]};
}

struct SlideResult {
  int32_t Flags = 0;
  Vec Reached{};
  int32_t LastSide = -1;  // the probe's last side hit
};

// Moves p by v, sliding along what it meets, at most four traces. The
// probe marks any hit as a floor and pushes less far off the planes.
SlideResult Slide(Vec p, const Vec& v, bool probe) {
  SlideResult r;
  Vec u = v, target = Add(p, u), safe = p;
  for (int32_t it = 0; it < kIterations; ++it) {
    Reach(p, Sub(target, p));
    Trace(p, target);
    if (g_work.StartSolid) {
      if (it == 0) {
        r.Flags = kStartedInSolid;
        r.Reached = p;
        return r;
      }
      p = safe;
      target = Add(p, u);
      continue;
    }
    const Vec w = Sub(target, p);
    const float length = std::sqrt(Dot(w, w));
    const Vec back = length <= kShortMove ? Mul(w, 0.5f) : Mul(w, kBackOff / length);
    safe = Sub(g_work.End, back);
    if (g_work.Fraction == 1.0f) {
      r.Reached = g_work.End;
      return r;
    }
    const Vec n = SideNormal(g_work.HitSide);
    if (probe) {
      r.Flags |= kTouchedFloor;
      r.LastSide = g_work.HitSide;
    } else {
      float world[3];
      KXBSP_LevelDirectionToWorld(g_work.Entity, n.data(), world);
      if (world[1] > kFloorNormal || world[1] < -kFloorNormal) r.Flags |= kTouchedFloor;
      if (world[1] == 0.0f) r.Flags |= kTouchedWall;
    }
    u = Mul(u, 1.0f - g_work.Fraction);
    u = Sub(u, Mul(n, Dot(u, n)));
    for (float& c : u)
      if (c > -kSmallMotion && c < kSmallMotion) c = 0.0f;
    // Never against the motion asked for.
    if (Dot(u, v) < 0) u = {0, 0, 0};
    p = Add(g_work.End, Mul(n, probe ? kProbePush : kSlidePush));
    target = Add(p, u);
  }
  r.Reached = safe;
  return r;
}

bool Begin(KXBSP_Entity* entity) {
  if (!entity || !entity->Level) return false;
  const KXBSP_Level& level = *entity->Level;
  if (level.NumNodes == 0 || level.NumLeaves == 0) return false;
  KXBSP_CurrentEntity() = entity;
  g_work.Entity = entity;
  g_work.Level = &level;
  g_work.Scale = entity->Scale;
  return true;
}

Vec ToLevel(const KXBSP_Entity* entity, const float* world) {
  Vec out;
  KXBSP_WorldToLevel(entity, world, out.data());
  return out;
}

void ToWorld(const KXBSP_Entity* entity, const Vec& level, float* world) {
  KXBSP_LevelToWorld(entity, level.data(), world);
}

}  // namespace

int32_t KXBSP_CollisionCheck(KXBSP_Entity* entity, const float* start, float* end, const float* box,
                             float stepHeight) {
  if (!start || !end || !box || !Begin(entity)) return 1;
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  const Vec a = ToLevel(entity, start), v = Sub(ToLevel(entity, end), a);
  Gather(a, v, box, b.GatherLow, b.GatherHigh);
  SlideResult r = Slide(a, v, false);
  if ((r.Flags & kTouchedFloor) && (r.Flags & kTouchedWall)) {
    const Vec raised = {a[0], a[1], a[2] + stepHeight}, lowered = {v[0], v[1], v[2] - stepHeight};
    const SlideResult step = Slide(raised, lowered, false);
    if (step.Flags != kStartedInSolid && (step.Flags & kTouchedFloor)) r = step;
  }
  Vec reached = r.Reached;
  int32_t flags = r.Flags;
  Reach(reached, {0, 0, 0});
  Trace(reached, reached);
  if (g_work.StartSolid) {
    reached = Sub(reached, Mul(v, kSolidRetreat));
    Reach(reached, {0, 0, 0});
    Trace(reached, reached);
    flags = kTouchedFloor;
  }
  ToWorld(entity, reached, end);
  return (flags & kTouchedFloor) ? 0 : 1;
}

int32_t KXBSP_TraceCheck(KXBSP_Entity* entity, const float* start, float* end, const float* box, float* normal) {
  if (!start || !end || !box || !Begin(entity)) return 0;
  const Vec a = ToLevel(entity, start), v = Sub(ToLevel(entity, end), a);
  const float none[3] = {0, 0, 0};
  Gather(a, v, box, none, none);
  const SlideResult probe = Slide(a, v, true);
  Vec reached = a;
  if (probe.Flags != kStartedInSolid) {
    Trace(a, Add(a, v));
    reached = g_work.End;
  }
  ToWorld(entity, reached, end);
  const KXBSP_Level& level = *entity->Level;
  if (probe.LastSide >= 0 && uint32_t(probe.LastSide) < level.NumBrushSides) {
    const Vec n = SideNormal(probe.LastSide);
    g_lastHitNormal = {n[0], n[2], n[1]};
  }
  if (normal) {
    // The kept normal is in engine axes: back to level axes to turn it.
    const float asLevel[3] = {g_lastHitNormal[0], g_lastHitNormal[2], g_lastHitNormal[1]};
    KXBSP_LevelDirectionToWorld(entity, asLevel, normal);
  }
  return probe.Flags;
}
