// Placing and turning an instance through its backing entity, the position
// and angles copied back into the instance.
#include "CHR_Character.h"
#include "KX_Entity.h"
#include "OM_ObjectManagerInternal.h"

namespace {

enum class Turn { Relative, Absolute };

// BSP entities come with the BSP levels: until then no instance is backed by
// one, and none has a collision BSP entity to follow it.
bool HasBacking(const OM_Entity* e) { return e->Character || e->Entity; }

void CopyPositionBack(OM_Entity* e) {
  if (const KX_Entity* shown = OM_ShownEntity(e))
    for (int a = 0; a < 3; ++a) e->Pos[a] = shown->Transform.Position[a];
}

void CopyAnglesBack(OM_Entity* e) {
  if (const KX_Entity* shown = OM_ShownEntity(e))
    for (int a = 0; a < 3; ++a) e->Rot[a] = shown->Transform.Angles[a];
}

void Rotate(OM_Entity* e, float ax, float ay, float az, Turn turn) {
  if (!e || !HasBacking(e)) return;
  if (e->Character) {
    if (turn == Turn::Relative)
      CHR_RotateEntity(e->Character, ax, ay, az);
    else
      CHR_RotateEntityAbs(e->Character, ax, ay, az);
  } else if (turn == Turn::Relative) {
    KX_RotateEntity(e->Entity, ax, ay, az);
  } else {
    KX_RotateEntityAbs(e->Entity, ax, ay, az);
  }
  OM_ApplyPhysics(e);
  CopyAnglesBack(e);
}

}  // namespace

void OM_PositionEntity(OM_Entity* e, float x, float y, float z) {
  if (!e || !HasBacking(e)) return;
  if (e->Character)
    CHR_PositionEntity(e->Character, x, y, z);
  else
    KX_PositionEntity(e->Entity, x, y, z);
  OM_ApplyPhysics(e);
  CopyPositionBack(e);
}

void OM_RotateEntity(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Relative); }

void OM_RotateEntityAbs(OM_Entity* e, float ax, float ay, float az) { Rotate(e, ax, ay, az, Turn::Absolute); }
