// Moving and turning the editor's selection as one group, then relinking
// every instance in the quadtree.
#include <algorithm>
#include <cstring>

#include "KXBSP.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

// The box of the selection's positions starts inside out at this size.
constexpr float kFarAway = 1e8f;

void RelinkAll() {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->VisNode = OM_LinkToQuadTree(e);
}

// The middle of the box around the selected instances' positions.
void SelectionCentre(float* c) {
  float low[3] = {kFarAway, kFarAway, kFarAway}, high[3] = {-kFarAway, -kFarAway, -kFarAway};
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    const float* p = (e->Flags & OM_SELECTED) ? OM_BackingPosition(e) : nullptr;
    if (!p) continue;
    for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
  }
  for (int a = 0; a < 3; ++a) c[a] = (low[a] + high[a]) * 0.5f;
}

}  // namespace

void OM_MoveSelectedEntities(float dx, float dy, float dz) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (!(e->Flags & OM_SELECTED) || !OM_HasBacking(e)) continue;
    OM_MoveBacking(e, dx, dy, dz);
    OM_ApplyPhysics(e);
    OM_CopyPositionBack(e);
    if (e->CollisionBSPEntity) KXBSP_PositionEntity(e->CollisionBSPEntity, e->Pos[0], e->Pos[1], e->Pos[2]);
  }
  RelinkAll();
}

void OM_RotateSelectedEntities(float ax, float ay, float az) {
  float c[3], r[16];
  SelectionCentre(c);
  KX_MatrixRotate(r, ax, ay, az);
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    const float* p = (e->Flags & OM_SELECTED) ? OM_BackingPosition(e) : nullptr;
    if (!p) continue;
    float* w = KX_Globals.WorkPoint;
    for (int a = 0; a < 3; ++a) w[a] = p[a] - c[a];
    KX_Transform(r);
    OM_PositionBacking(e, w[0] + c[0], w[1] + c[1], w[2] + c[2]);
    OM_RotateBacking(e, ax, ay, az);
    OM_ApplyPhysics(e);
    OM_CopyPositionBack(e);
    OM_CopyAnglesBack(e);
    if (e->CollisionBSPEntity) KXBSP_RotateEntity(e->CollisionBSPEntity, ax, ay, az);
  }
  RelinkAll();
}
