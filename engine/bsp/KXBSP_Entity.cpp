// BSP entities: a level placed in the world by position, angles and a
// uniform scale, and the way points pass between world and level.
#include "KXBSP_Internal.h"
#include "KX_Math.h"
#include "KX_Memory.h"

// Only the pointer to the level is kept, and KXBSP_FreeEntity releases the entity record alone.
// Null comes back when the allocation fails, which the setters below accept.
KXBSP_Entity* KXBSP_CreateEntity(KXBSP_Level* level) {
  auto* entity = (KXBSP_Entity*)KX_malloc(sizeof(KXBSP_Entity));
  if (!entity) return nullptr;
  entity->Level = level;
  entity->Scale = 1.0f;
  return entity;
}

void KXBSP_PositionEntity(KXBSP_Entity* entity, float x, float y, float z) {
  if (!entity) return;
  entity->Position[0] = x;
  entity->Position[1] = y;
  entity->Position[2] = z;
}

void KXBSP_MoveEntity(KXBSP_Entity* entity, float dx, float dy, float dz) {
  if (!entity) return;
  entity->Position[0] += dx;
  entity->Position[1] += dy;
  entity->Position[2] += dz;
}

void KXBSP_RotateEntityAbs(KXBSP_Entity* entity, float ax, float ay, float az) {
  if (!entity) return;
  entity->Angles[0] = ax;
  entity->Angles[1] = ay;
  entity->Angles[2] = az;
}

// Each angle is summed on its own without wrapping, and the rotation is later built from the three
// totals, so in general this is not a turn about the entity's current axes.
void KXBSP_RotateEntity(KXBSP_Entity* entity, float dax, float day, float daz) {
  if (!entity) return;
  entity->Angles[0] += dax;
  entity->Angles[1] += day;
  entity->Angles[2] += daz;
}

void KXBSP_ScaleEntityAbs(KXBSP_Entity* entity, float scale) {
  if (entity) entity->Scale = scale;
}

void KXBSP_FreeEntity(KXBSP_Entity* entity) {
  if (entity) KX_free(entity);
}

// --- Entity space ---

void KXBSP_EntityRotation(const KXBSP_Entity* entity, float* m) {
  KX_MatrixRotate(m, entity->Angles[0], entity->Angles[1], entity->Angles[2]);
}

// Undoes KXBSP_LevelToWorld in reverse order: position off, rotation back, then Y and Z swapped.
// With an identity rotation and Position (10, 0, 0), world (11, 2, 3) gives d = (1, 2, 3) and
// level (1, 3, 2).
void KXBSP_WorldToLevel(const KXBSP_Entity* entity, const float* world, float* level) {
  float r[16];
  KXBSP_EntityRotation(entity, r);
  const float d[3] = {world[0] - entity->Position[0], world[1] - entity->Position[1], world[2] - entity->Position[2]};
  // The inverse of a rotation is its transpose: row k of r dotted with d.
  float e[3];
  for (int k = 0; k < 3; ++k) e[k] = d[0] * r[k * 4] + d[1] * r[k * 4 + 1] + d[2] * r[k * 4 + 2];
  level[0] = e[0];
  level[1] = e[2];
  level[2] = e[1];
}

void KXBSP_LevelDirectionToWorld(const KXBSP_Entity* entity, const float* level, float* world) {
  float r[16];
  KXBSP_EntityRotation(entity, r);
  // The axes are swapped before rotating, since the matrix works in world axis order. The copy
  // also lets level and world be the same array.
  const float e[3] = {level[0], level[2], level[1]};
  for (int k = 0; k < 3; ++k) world[k] = e[0] * r[k] + e[1] * r[4 + k] + e[2] * r[8 + k];
}

void KXBSP_LevelToWorld(const KXBSP_Entity* entity, const float* level, float* world) {
  KXBSP_LevelDirectionToWorld(entity, level, world);
  for (int k = 0; k < 3; ++k) world[k] += entity->Position[k];
}
