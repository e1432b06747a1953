// Placing and turning an instance through its backing entity, the position
// and angles copied back into the instance; a BSP level lent for collision
// follows.
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KX_Entity.h"
#include "OM_ObjectManagerInternal.h"

namespace {

enum class Turn { Relative, Absolute };

bool HasBacking(const OM_Entity* e) { return e->Character || e->BSPEntity || e->Entity; }

void CopyPositionBack(OM_Entity* e) {
  const float* from = nullptr;
  if (e->Character || !e->BSPEntity) {
    if (const KX_Entity* shown = OM_ShownEntity(e)) from = shown->Transform.Position;
  } else {
    from = e->BSPEntity->Position;
  }
  if (from)
    for (int a = 0; a < 3; ++a) e->Pos[a] = from[a];
}

void CopyAnglesBack(OM_Entity* e) {
  const float* from = nullptr;
  if (e->Character || !e->BSPEntity) {
    if (const KX_Entity* shown = OM_ShownEntity(e)) from = shown->Transform.Angles;
  } else {
    from = e->BSPEntity->Angles;
  }
  if (from)
    for (int a = 0; a < 3; ++a) e->Rot[a] = from[a];
}

void Rotate(OM_Entity* e, float ax, float ay, float az, Turn turn) {
  if (!e || !HasBacking(e)) return;
  const bool relative = turn == Turn::Relative;
  if (e->Character) {
    if (relative)
      CHR_RotateEntity(e->Character, ax, ay, az);
    else
      CHR_RotateEntityAbs(e->Character, ax, ay, az);
  } else if (e->BSPEntity) {
    if (relative)
      KXBSP_RotateEntity(e->BSPEntity, ax, ay, az);
    else
      KXBSP_RotateEntityAbs(e->BSPEntity, ax, ay, az);
  } else if (relative) {
    KX_RotateEntity(e->Entity, ax, ay, az);
  } else {
    KX_RotateEntityAbs(e->Entity, ax, ay, az);
  }
  OM_ApplyPhysics(e);
  CopyAnglesBack(e);
  if (KXBSP_Entity* follower = e->CollisionBSPEntity) {
    if (relative)
      KXBSP_RotateEntity(follower, ax, ay, az);
    else
      KXBSP_RotateEntityAbs(follower, ax, ay, az);
  }
}

}  // namespace

void OM_PositionEntity(OM_Entity* e, float x, float y, float z) {
  if (!e || !HasBacking(e)) return;
  if (e->Character)
    CHR_PositionEntity(e->Character, x, y, z);
  else if (e->BSPEntity)
    KXBSP_PositionEntity(e->BSPEntity, x, y, z);
  else
    KX_PositionEntity(e->Entity, x, y, z);
  OM_ApplyPhysics(e);
  CopyPositionBack(e);
  if (e->CollisionBSPEntity) KXBSP_PositionEntity(e->CollisionBSPEntity, e->Pos[0], e->Pos[1], e->Pos[2]);
}

void OM_RotateEntity(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Relative); }

void OM_RotateEntityAbs(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Absolute); }
