// Placing and turning an instance through its backing entity, the position
// and angles copied back into the instance; a BSP level lent for collision
// follows.
#include "KXBSP.h"
#include "OM_ObjectManagerInternal.h"

namespace {

enum class Turn { Relative, Absolute };

void Rotate(OM_Entity* e, float ax, float ay, float az, Turn turn) {
  if (!OM_HasBacking(e)) return;
  const bool relative = turn == Turn::Relative;
  if (relative)
    OM_RotateBacking(e, ax, ay, az);
  else
    OM_RotateBackingAbs(e, ax, ay, az);
  OM_ApplyPhysics(e);
  OM_CopyAnglesBack(e);
  if (KXBSP_Entity* follower = e->CollisionBSPEntity) {
    if (relative)
      KXBSP_RotateEntity(follower, ax, ay, az);
    else
      KXBSP_RotateEntityAbs(follower, ax, ay, az);
  }
}

}  // namespace

void OM_PositionEntity(OM_Entity* e, float x, float y, float z) {
  if (!OM_HasBacking(e)) return;
  OM_PositionBacking(e, x, y, z);
  OM_ApplyPhysics(e);
  OM_CopyPositionBack(e);
  if (e->CollisionBSPEntity) KXBSP_PositionEntity(e->CollisionBSPEntity, e->Pos[0], e->Pos[1], e->Pos[2]);
}

void OM_RotateEntity(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Relative); }

void OM_RotateEntityAbs(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Absolute); }
