// The backing entity of an instance: its character, else its BSP entity,
// else its engine entity, placed, moved and turned as one.
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KX_Entity.h"
#include "OM_ObjectManagerInternal.h"

// Lets callers place, move, turn and read an instance without knowing which kind of object stands
// behind it. Each function picks one backing object, a character before a BSP entity before an
// engine entity, and does nothing or returns null when there is none. Moving a backing here does
// not write the instance's own Pos and Rot; the two copy functions do that afterwards.
bool OM_HasBacking(const OM_Entity* e) { return e && (e->Character || e->BSPEntity || e->Entity); }

// The pointer leads into the backing object itself, so it holds only as long as that object does.
const float* OM_BackingPosition(const OM_Entity* e) {
  if (!e) return nullptr;
  if (!e->Character && e->BSPEntity) return e->BSPEntity->Position;
  const KX_Entity* shown = OM_ShownEntity(e);
  return shown ? shown->Transform.Position : nullptr;
}

const float* OM_BackingAngles(const OM_Entity* e) {
  if (!e) return nullptr;
  if (!e->Character && e->BSPEntity) return e->BSPEntity->Angles;
  const KX_Entity* shown = OM_ShownEntity(e);
  return shown ? shown->Transform.Angles : nullptr;
}

void OM_PositionBacking(OM_Entity* e, float x, float y, float z) {
  if (!e) return;
  // The order of these tests has to match the one in OM_BackingPosition, or a copy back would read
  // another object than the one moved.
  if (e->Character)
    CHR_PositionEntity(e->Character, x, y, z);
  else if (e->BSPEntity)
    KXBSP_PositionEntity(e->BSPEntity, x, y, z);
  else if (e->Entity)
    KX_PositionEntity(e->Entity, x, y, z);
}

void OM_MoveBacking(OM_Entity* e, float dx, float dy, float dz) {
  if (!e) return;
  if (e->Character)
    CHR_MoveEntity(e->Character, dx, dy, dz);
  else if (e->BSPEntity)
    KXBSP_MoveEntity(e->BSPEntity, dx, dy, dz);
  else if (e->Entity)
    KX_MoveEntity(e->Entity, dx, dy, dz);
}

void OM_RotateBacking(OM_Entity* e, float ax, float ay, float az) {
  if (!e) return;
  if (e->Character)
    CHR_RotateEntity(e->Character, ax, ay, az);
  else if (e->BSPEntity)
    KXBSP_RotateEntity(e->BSPEntity, ax, ay, az);
  else if (e->Entity)
    KX_RotateEntity(e->Entity, ax, ay, az);
}

void OM_RotateBackingAbs(OM_Entity* e, float ax, float ay, float az) {
  if (!e) return;
  if (e->Character)
    CHR_RotateEntityAbs(e->Character, ax, ay, az);
  else if (e->BSPEntity)
    KXBSP_RotateEntityAbs(e->BSPEntity, ax, ay, az);
  else if (e->Entity)
    KX_RotateEntityAbs(e->Entity, ax, ay, az);
}

void OM_CopyPositionBack(OM_Entity* e) {
  // A null instance also yields a null pointer here, so e is not touched; without a backing, Pos
  // keeps its value.
  if (const float* from = OM_BackingPosition(e))
    for (int a = 0; a < 3; ++a) e->Pos[a] = from[a];
}

void OM_CopyAnglesBack(OM_Entity* e) {
  if (const float* from = OM_BackingAngles(e))
    for (int a = 0; a < 3; ++a) e->Rot[a] = from[a];
}
