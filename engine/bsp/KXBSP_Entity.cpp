// BSP entities: a level placed in the world by position, angles and a
// uniform scale.
#include "KXBSP.h"
#include "KX_Memory.h"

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
