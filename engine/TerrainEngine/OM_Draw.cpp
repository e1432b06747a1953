// Drawing the entity instances each frame: visibility, draw callbacks,
// wrap-around, view range, level of detail, the backing entity, stencil
// volumes, water classes and the editor's aids and highlight.
#include <cmath>
#include <cstring>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXGFX.h"
#include "KXSE_Volume.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_ProgressiveMesh.h"
#include "KX_Terrain.h"
#include "KX_TnL.h"
#include "OM_Draw.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"

namespace {

// Draws a linked list of instances in one of three passes, sending each to a helper by the
// character, BSP or neither bits of its type, with the type's icon as the alternative to its
// model. The character and mesh helpers keep one order: wrap the position next to the camera, test
// the view range from there, render, then note whether a segment was visible. Shadow volumes are
// refreshed along the way and drawn later by OM_RenderEntityVolumes, which relies on the range
// bits the passes leave. The scene pass also renews the water classes by which the reflection
// passes choose mesh instances.
enum class Pass { Scene, Reflection, ByClass };

// Without an active camera, distances are measured from the world origin, so callers need no null
// check.
const float* CameraPosition() {
  static const float origin[3] = {0, 0, 0};
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  return camera ? camera->Source : origin;
}

float Distance(const float* p) {
  const float* c = CameraPosition();
  const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One pass's state: the outdoors flag at entry and the last pipeline the
// pass selected (switched only on a change).
struct PassState {
  Pass Kind;
  uint8_t ClassMask;
  // Stays fixed for the whole pass, while the global flag it was copied from is worked out anew.
  int32_t Outdoors;
  int32_t LastPipeline;
  // Half the side of the view square in world units: a ViewRange of 40 cells with a CellSize of
  // 256 gives 10240.
  float Range;

  void Pipeline(int32_t on) {
    if (on == LastPipeline) return;
    KX_SetD3DPipeline(on);
    LastPipeline = on;
  }
};

void SetWasVisible(OM_Entity* e, bool visible) {
  if (visible)
    e->Flags |= OM_WAS_VISIBLE;
  else
    e->Flags = uint16_t(e->Flags & ~OM_WAS_VISIBLE);
}

bool InRange(const OM_Entity* e) { return (e->Flags & OM_IN_VIEW_RANGE) != 0; }

void Highlight(const OM_Entity* e) {
  if (e->Flags & OM_SELECTED) {
    // Alpha polygons still queued from earlier instances are drawn before the tint goes on, or
    // they would turn red as well.
    KX_RenderAlphaPolys();
    OM_SetSelectionHighlight(1);
  } else {
    OM_SetSelectionHighlight(0);
  }
}

void EditorAids(OM_Entity* e) {
  if (Terrain_Globals.ShowCollisionCylinders) OM_DrawEntityCollisionCylinder(e);
  if (Terrain_Globals.ShowDirectionArrows) OM_DrawEntityAngle(e);
}

// A volume is rebuilt only when it may no longer fit: for a dynamic shadow at each draw, for a
// selected instance because the editor may be changing it, and after a wrap because the volume
// would stay a terrain's extent behind. Otherwise the volume built earlier is used again.
void VolumeRule(OM_Entity* e, bool moved) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  if (!e->HasVolume) return;
  const bool dynamic = g.StencilShadows && (e->Flags2 & OM_STENCIL_SHADOW) && (e->Flags & OM_SHADOW_DYNAMIC);
  if (dynamic || (e->Flags & OM_SELECTED) || moved)
    KXSE_BuildVolume(&e->Volume, g.LightPosition[0], g.LightPosition[1], g.LightPosition[2]);
}

// The type's icon at the instance: its engine entity's position, or its own.
void DrawIcon(OM_Entity* e) {
  KX_Entity* icon = e->Object->IconEntity;
  if (!icon) return;
  const float* p = e->Entity ? e->Entity->Transform.Position : e->Pos;
  KX_PositionEntity(icon, p[0], p[1], p[2]);
  // The icon entity is shared by every instance of the type: its scale is
  // set, not multiplied, so that it does not grow with each draw.
  const float s = e->Object->IconScale;
  KX_ScaleEntityAbs(icon, s, s, s);
  KX_TransformEntity(icon);
  KX_RenderEntity(icon);
  SetWasVisible(e, OM_NodeWasVisible(e));
}

void DrawCharacter(OM_Entity* e, PassState& s) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  Highlight(e);
  const bool moved = OM_NodeCoordinateFix(e) != 0;
  // Must follow the coordinate fix: an instance across the terrain's edge would otherwise be
  // measured a full extent away and dropped.
  OM_TestViewRange(e, OM_ShownEntity(e), s.Range);
  EditorAids(e);
  if (g.DrawMode == 1) {
    s.Pipeline((e->Flags & OM_HARDWARETNL) ? 1 : 0);
    // CHR_AnimateCharacter is called out of range too, so this switch has to be set first to tell
    // it the two cases apart.
    e->Character->Animate = InRange(e) ? 1 : 0;
    CHR_AnimateCharacter(e->Character, 0.0f);
    if (InRange(e)) {
      CHR_RenderEntity(e->Character);
      SetWasVisible(e, OM_NodeWasVisible(e));
      VolumeRule(e, moved);
    } else {
      SetWasVisible(e, false);
    }
  } else if (g.DrawMode == 2 && g.EditorMode) {
    DrawIcon(e);
  }
}

void DrawBSP(OM_Entity* e, PassState& s) {
  TW_GlobalsRecord& g = Terrain_Globals;
  Highlight(e);
  const bool moved = OM_NodeCoordinateFix(e) != 0;
  // BSP instances skip the range test. The bit is set all the same because OM_RenderEntityVolumes
  // draws only volumes of instances that carry it.
  e->Flags |= OM_IN_VIEW_RANGE;
  if (g.DrawMode == 1) {
    if (e->BSPEntity) OM_SwitchLOD(e, Distance(e->BSPEntity->Position));
    s.Pipeline((e->Flags & OM_HARDWARETNL) ? 1 : 0);
    if (e->BSPEntity) KXBSP_RenderEntity(e->BSPEntity);
    SetWasVisible(e, OM_NodeWasVisible(e));
    VolumeRule(e, moved);
    // Being inside a BSP with no sky seen means indoors. This pass filters by the value saved at
    // entry, so the change takes effect from the next pass on.
    if (e->BSPEntity && e->BSPEntity->CameraInside && !e->BSPEntity->SkySeen) g.Outdoors = 0;
  } else if (g.DrawMode == 2 && g.EditorMode) {
    s.Pipeline(0);
    DrawIcon(e);
  }
}

void DrawMesh(OM_Entity* e, PassState& s) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  KX_Entity* entity = e->Entity;
  Highlight(e);
  if (g.DrawMode == 1 && entity) {
    s.Pipeline((e->Flags & OM_HARDWARETNL) ? 1 : 0);
    const bool moved = OM_NodeCoordinateFix(e) != 0;
    OM_TestViewRange(e, entity, s.Range);
    EditorAids(e);
    if (!InRange(e)) {
      SetWasVisible(e, false);
      return;
    }
    if (e->LODMode == OM_LOD_DYNAMIC) {
      const float f = OM_DynamicLODFactor(e);
      KX_Globals.LODLevel = f;
      // Rebuilding the progressive mesh is limited to real changes. OM_DynamicLODFactor returns
      // coarse steps, so small camera movements mostly leave the factor equal and the exact
      // comparison holds.
      if (entity->EntityLOD != f) {
        entity->EntityLOD = f;
        KX_CreateProgressiveMesh(entity, 0);
      }
    } else {
      KX_Globals.LODLevel = 1.0f;
      OM_SwitchLOD(e, Distance(entity->Transform.Position));
    }
    // Read ahead of the transform, while it still tells that the entity moved. The water class
    // itself waits until afterwards, because OM_ClassifyWater works from the segments' world
    // matrices.
    const bool due = (entity->Flags & KX_ENTITY_STALE) != 0;
    KX_TransformEntity(entity);
    KX_RenderEntity(entity);
    if (due && s.Kind == Pass::Scene) OM_ClassifyWater(e);
    VolumeRule(e, moved);
    if (e->CollisionBSPEntity && g.ShowCollisionBSP) {
      OM_BSPEntityCoordinateFix(e->CollisionBSPEntity);
      KXBSP_RenderEntity(e->CollisionBSPEntity);
    }
    SetWasVisible(e, OM_NodeWasVisible(e));
  } else if ((g.DrawMode == 2 && e->Object->IconEntity) || (g.EditorMode && !entity)) {
    // Reached in draw mode 2 by types with an icon, in or out of the editor, and in the editor by
    // instances without an engine entity, whatever the draw mode.
    if (entity) OM_EntityCoordinateFix(entity);
    EditorAids(e);
    DrawIcon(e);
  }
}

void DrawPass(OM_Entity* first, Pass kind, uint8_t classMask) {
  TW_GlobalsRecord& g = Terrain_Globals;
  // The outdoors flag is copied here before it is reset to 1 below; in the other order the pass
  // would forget that the camera was indoors.
  PassState s{kind, classMask, g.Outdoors, KX_Globals.D3DPipeline,
              float(LevelInfo.ViewRange) * float(LevelInfo.CellSize)};
  const int32_t pipelineAtEntry = KX_Globals.D3DPipeline;
  g.Outdoors = 1;
  // Next is read after the instance's callback and drawing. A callback may call OM_DestroyEntity
  // on its own instance, since that only marks it and leaves the link intact.
  for (OM_Entity* e = first; e; e = e->Next) {
    OM_Object* o = e->Object;
    if (!o) continue;
    const uint8_t wanted = s.Outdoors ? OM_VISIBLE_OUTDOORS : OM_VISIBLE_INDOORS;
    if (!g.EditorMode && !(e->Flags2 & wanted)) continue;
    // An instance not linked to a quadtree node passes this test, as does the whole list when
    // there is no tree.
    if (ObjectQuadTree && e->VisNode && !e->VisNode->Visible) continue;
    if (kind == Pass::Scene && (e->Flags & OM_HIDDEN)) continue;

    const bool character = (o->Flags & OM_CHARACTER) != 0;
    const bool bsp = (o->Flags & OM_BSP) != 0;
    if (!character && !bsp) {
      if (kind == Pass::Reflection && !(e->Flags2 & OM_CROSSING_WATER)) continue;
      // All bits of the mask must be present, not just one of them; a mask of 0 lets every
      // instance through.
      if (kind == Pass::ByClass && (e->Flags2 & classMask) != classMask) continue;
    }

    // The callback runs before the view range test, so it is also called for instances too far
    // away to be rendered.
    if ((o->CallbackMask & OM_CALLBACK_DRAW) && o->Draw) o->Draw(e);
    // A type with neither mesh nor icon (a marker whose callback draws it)
    // has nothing more to show.
    if (!character && !bsp && !e->Entity && !o->IconEntity) continue;
    if (kind == Pass::ByClass && (character || bsp)) {
      // Character and BSP instances show only as their icons here, in and
      // outside the editor and in either draw mode: a type described with
      // an icon shows it in the water-class reflection in play too.
      if (o->IconEntity) {
        Highlight(e);
        OM_NodeCoordinateFix(e);
        DrawIcon(e);
      }
    } else if (character) {
      if (e->Character) DrawCharacter(e, s);
    } else if (bsp) {
      DrawBSP(e, s);
    } else {
      DrawMesh(e, s);
    }
    // The highlight covers this instance only.
    if (e->Flags & OM_SELECTED) KX_RenderAlphaPolys();
  }
  OM_SetSelectionHighlight(0);
  // Compares the engine's current pipeline rather than LastPipeline, so a switch made outside
  // PassState, such as by a callback, is undone too.
  if (KX_Globals.D3DPipeline != pipelineAtEntry) KX_SetD3DPipeline(pipelineAtEntry);
}

}  // namespace

void OM_DrawEntities(OM_Entity* first) { DrawPass(first, Pass::Scene, 0); }
void OM_DrawReflectionEntities(OM_Entity* first) { DrawPass(first, Pass::Reflection, 0); }
void OM_DrawEntitiesByWaterClass(OM_Entity* first, uint8_t classMask) {
  DrawPass(first, Pass::ByClass, classMask);
}

// Nothing is rebuilt or range-tested here: the volumes and range bits are those left by earlier
// calls, so a drawing pass should come first in the frame.
void OM_RenderEntityVolumes(void) {
  const int32_t was = KX_Globals.D3DPipeline;
  KX_SetD3DPipeline(1);
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (e->HasVolume && InRange(e)) KXSE_RenderShadowVolume(&e->Volume);
  KX_SetD3DPipeline(was);
}

// The range is a square in x and z, and height is ignored. With a range of 1000, offsets of 900
// and 900 are inside although about 1273 away, while an offset of exactly 1000 is outside.
void OM_TestViewRange(OM_Entity* instance, KX_Entity* entity, float range) {
  if (!instance) return;
  if (!Terrain_Globals.Terrain || !entity) {
    // Without a terrain everything is in range; without an entity there is
    // nothing to measure, so the instance is not drawn by range.
    if (Terrain_Globals.Terrain)
      instance->Flags = uint16_t(instance->Flags & ~OM_IN_VIEW_RANGE);
    else
      instance->Flags |= OM_IN_VIEW_RANGE;
    return;
  }
  const float* c = CameraPosition();
  const float dx = entity->Transform.Position[0] - c[0];
  const float dz = entity->Transform.Position[2] - c[2];
  if (-range < dx && dx < range && -range < dz && dz < range)
    instance->Flags |= OM_IN_VIEW_RANGE;
  else
    instance->Flags = uint16_t(instance->Flags & ~OM_IN_VIEW_RANGE);
}

void OM_SwitchLOD(OM_Entity* instance, float distance) {
  if (!instance || !instance->Object) return;
  const OM_Object* o = instance->Object;
  const float* D = Terrain_Globals.LODDistances;
  const float d = distance + instance->LODBias;
  // Counts the thresholds passed that have a mesh behind them. With distances 1000, 2000, 3000,
  // 4000, a biased distance of 2500 and meshes at levels 1 and 2, the level is 2. The count serves
  // as an index, so the meshes must be filled in without gaps. A positive bias brings coarser
  // levels nearer.
  int32_t level = 0;
  for (int32_t k = 0; k < 4; ++k)
    if (d > D[k] && o->LODMeshes[k + 1]) ++level;
  KX_Entity* entity = instance->Entity;
  KX_Object* mesh = o->LODMeshes[level];
  if (!entity || !mesh || entity->Object == mesh) return;
  // The entity's per-segment records were made for its first mesh: a level
  // with another segment count would overrun them, so it is not shown.
  if (!entity->Object || mesh->NumSegments != entity->Object->NumSegments) return;
  entity->Object = mesh;
}

// Reads the segment flags as they stand, so it answers for the latest render and is called after
// it. One visible segment is enough.
int32_t OM_NodeWasVisible(OM_Entity* instance) {
  const KX_Entity* entity = OM_ShownEntity(instance);
  if (!entity || !entity->Object) return 0;
  const KX_Object* o = entity->Object;
  for (int32_t i = 0; i < o->NumSegments; ++i)
    if (o->Segments[i].Flags & KX_SEGMENT_VISIBLE) return 1;
  return 0;
}

float OM_DynamicLODFactor(OM_Entity* instance) {
  if (!instance || !instance->Entity) return 1.0f;
  const float* D = Terrain_Globals.LODDistances;
  const float d = Distance(instance->Entity->Transform.Position) + instance->LODBias;
  float f;
  if (d < D[0]) {
    f = 1.0f;
  } else if (d > D[3]) {
    f = 0.01f;
  } else {
    // With D1 = D4 (both 0 until the host sets them) there is no range to
    // divide: the mesh stays whole.
    const float span = D[3] - D[0];
    float r = span > 0.0f ? (d - D[0]) / span : 0.0f;
    // Written as a negated comparison so that a NaN also ends up as 0.
    if (!(r >= 0.0f)) r = 0.0f;
    if (r > 0.99f) r = 0.99f;
    f = 1.0f - r;
  }
  // Integer division rounds the percentage down to a multiple of 5. With D[0] = 1000, D[3] = 5000
  // and d = 2500, r is 0.375 and f is 0.625, so n is 62, 62 / 5 is 12 and the result is 0.6.
  // Anything below 5 percent becomes 0 and is raised to 0.01 on return.
  const int32_t n = int32_t(f * 100.0f);
  f = float(n / 5) * 0.05f;
  return f < 0.01f ? 0.01f : f;
}

void OM_ClassifyWater(OM_Entity* instance) {
  if (!instance) return;
  // The three class bits are cleared together and exactly one is set again on each path below.
  instance->Flags2 = uint8_t(instance->Flags2 & ~(OM_ABOVE_WATER | OM_BELOW_WATER | OM_CROSSING_WATER));
  const KX_Entity* entity = instance->Entity;
  if (!entity || !entity->Object || entity->Object->NumSegments < 1) {
    // An instance with no geometry to measure counts as crossing, which keeps it in the first
    // reflection pass.
    instance->Flags2 |= OM_CROSSING_WATER;
    return;
  }
  float low = INFINITY, high = -INFINITY;
  const KX_Object* o = entity->Object;
  for (int32_t i = 0; i < o->NumSegments; ++i) {
    const KX_Segment& seg = o->Segments[i];
    for (const float* corner : seg.Box.Corners) {
      const float* m = seg.WorldMatrix;
      // Only the world y of each box corner is needed: the matrix's y column, with m[13] as the
      // translation. The matrices must be current, so the entity has to be transformed beforehand.
      const float y = corner[0] * m[1] + corner[1] * m[5] + corner[2] * m[9] + m[13];
      if (y < low) low = y;
      if (y > high) high = y;
    }
  }
  const float water = LevelInfo.WaterHeight;
  // Touching the surface counts as crossing. With water at 100, a span of 100 to 180 crosses, 101
  // to 180 is above and 20 to 99 is below.
  if (low > water)
    instance->Flags2 |= OM_ABOVE_WATER;
  else if (high >= water)
    instance->Flags2 |= OM_CROSSING_WATER;
  else
    instance->Flags2 |= OM_BELOW_WATER;
}

namespace {

// x and z of the instance brought next to the camera on a wrapping terrain.
void NearCamera(const OM_Entity* e, float* p) {
  // Works on a copy, so drawing an aid never changes the instance's stored position.
  p[0] = e->Pos[0], p[1] = e->Pos[1], p[2] = e->Pos[2];
  OM_PointCoordinateFix(p);
}

}  // namespace

void OM_DrawEntityCollisionCylinder(OM_Entity* instance) {
  if (!instance) return;
  float c[3];
  NearCamera(instance, c);
  KXGFX_SetColor(KXGFX_MakeColor(0, 255, 255));
  const float r = instance->CollisionRadius;
  // The bottom and top are offsets from the instance's y, not world heights.
  const float bottom = c[1] + instance->CollisionBottom, top = c[1] + instance->CollisionTop;
  constexpr int kSegments = 16;
  for (int i = 0; i < kSegments; ++i) {
    // Both angles come from the index, so neighbouring sides share their corners and the last
    // side, from 15 to 16, closes the circle. Each side draws only its first upright, giving 48
    // lines without doubled edges.
    const float a0 = float(i) * 6.2831853f / kSegments, a1 = float(i + 1) * 6.2831853f / kSegments;
    const float x0 = c[0] + r * std::cos(a0), z0 = c[2] + r * std::sin(a0);
    const float x1 = c[0] + r * std::cos(a1), z1 = c[2] + r * std::sin(a1);
    const float b0[3] = {x0, bottom, z0}, b1[3] = {x1, bottom, z1};
    const float t0[3] = {x0, top, z0}, t1[3] = {x1, top, z1};
    KXGFX_3DLine(b0, b1);
    KXGFX_3DLine(t0, t1);
    KXGFX_3DLine(b0, t0);
  }
}

void OM_DrawEntityAngle(OM_Entity* instance) {
  if (!instance) return;
  float p[3];
  NearCamera(instance, p);
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  float r[16];
  KX_MatrixRotate(r, instance->Rot[0], instance->Rot[1], instance->Rot[2]);
  const float s = instance->Scale[0];
  // Turns a local offset by the rotation and adds the instance's position. The matrix carries no
  // scale, so callers scale the offsets themselves, by the x factor alone.
  auto at = [&](float x, float y, float z, float* out) {
    out[0] = p[0] + x * r[0] + y * r[4] + z * r[8];
    out[1] = p[1] + x * r[1] + y * r[5] + z * r[9];
    out[2] = p[2] + x * r[2] + y * r[6] + z * r[10];
  };
  float tip[3], left[3], right[3];
  // The arrow runs along the instance's local z axis. At scale 0.5 the tip lies 200 units out, and
  // the barbs end at 150, 50 to either side.
  at(0, 0, 400 * s, tip);
  at(-100 * s, 0, 300 * s, left);
  at(100 * s, 0, 300 * s, right);
  KXGFX_3DLine(p, tip);
  KXGFX_3DLine(tip, left);
  KXGFX_3DLine(tip, right);
}
