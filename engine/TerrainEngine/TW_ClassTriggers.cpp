// The engine's trigger classes: counters that fire named targets, and
// teleports and jump pads that place what touches them at a destination.
#include <cmath>
#include <cstring>
#include <vector>

#include "KX_Math.h"
#include "OM_ObjectManager.h"
#include "TW_ClassLayouts.h"
#include "TW_Engine.h"
#include "TW_GameFunctionsInternal.h"

namespace {

// A toucher is put this far beyond the destination's cylinder and above its
// own bottom, so that it does not land inside what sent it.
constexpr float kClearance = 1.1f;
// Instance names are object names (15 characters) followed by a number.
constexpr size_t kInstanceNameSize = 64;

// The counters being fired right now: a counter whose targets fire it again
// is not entered a second time.
std::vector<OM_Entity*>& Firing() {
  static std::vector<OM_Entity*> firing;
  return firing;
}

bool IsFiring(const OM_Entity* counter) {
  for (const OM_Entity* e : Firing())
    if (e == counter) return true;
  return false;
}

void FireTargets(OM_Entity* counter) {
  char target[sizeof counter->TargetName + 1];
  std::memcpy(target, counter->TargetName, sizeof counter->TargetName);
  target[sizeof counter->TargetName] = 0;
  Firing().push_back(counter);
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    const OM_Object* type = e->Object;
    if (!type || !(type->CallbackMask & OM_CALLBACK_TRIGGER) || !type->Trigger) continue;
    if (std::strncmp(e->TriggerName, target, sizeof e->TriggerName) != 0) continue;
    type->Trigger(e, counter, target);
  }
  Firing().pop_back();
}

void CounterTrigger(OM_Entity* instance, OM_Entity*, const char*) {
  TW_CounterData* data = TW_CustomData<TW_CounterData>(instance);
  if (!data || data->HasFired || IsFiring(instance)) return;
  if (++data->Count < data->FireAt) return;
  FireTargets(instance);
  data->Count = 0;
  if (data->FireOnce) data->HasFired = 1;
}

OM_Entity* FindDestination(const char (&field)[OM_STRING_FIELD_SIZE]) {
  char name[kInstanceNameSize];
  if (!TW_FieldName(field, name)) return nullptr;
  return OM_FindEntityName(name, Terrain_Globals.Entities);
}

// The teleport's and the jump pad's touch (a teleport's block starts as a
// jump pad's): the toucher goes to the destination, pushed out along its own
// horizontal course.
void PlaceToucher(OM_Entity* instance, OM_Entity* other, OM_Contact*) {
  const TW_JumpPadData* data = TW_CustomData<TW_JumpPadData>(instance);
  if (!data || !other) return;
  const OM_Entity* destination = FindDestination(data->Destination);
  if (!destination) return;
  float d[3] = {other->SlideVelocity[0], 0, other->SlideVelocity[2]};
  // Standing still there is no course to follow: the toucher lands on the
  // destination itself.
  if (d[0] != 0 || d[2] != 0) KXVIRT_Normalize(d);
  const float push = instance->CollisionRadius * kClearance;
  OM_PositionEntity(other, destination->Pos[0] + d[0] * push,
                    destination->Pos[1] - other->CollisionBottom * kClearance,
                    destination->Pos[2] + d[2] * push);
}

// A counter (or any trigger) sends its source to the destination; only the
// source's position fields change, not its entity.
void MoveSource(OM_Entity* instance, OM_Entity* source, const char*) {
  const TW_TeleportData* data = TW_CustomData<TW_TeleportData>(instance);
  if (!data || !data->Triggered || !source) return;
  const OM_Entity* destination = FindDestination(data->Destination);
  if (!destination) return;
  std::memcpy(source->Pos, destination->Pos, sizeof source->Pos);
}

// A teleport going nowhere is only an obstacle.
void TeleportStart(OM_Entity* instance) {
  const TW_TeleportData* data = TW_CustomData<TW_TeleportData>(instance);
  if (data && !data->Destination[0]) instance->Flags &= OM_COLLISION_SOLID;
}

}  // namespace

void TW_InitCounter(OM_Object* object) {
  object->Trigger = CounterTrigger;
  object->CallbackMask = OM_CALLBACK_TRIGGER;
}

void TW_InitTeleport(OM_Object* object) {
  object->Touch = PlaceToucher;
  object->Trigger = MoveSource;
  object->Start = TeleportStart;
  object->CallbackMask = OM_CALLBACK_TOUCH | OM_CALLBACK_TRIGGER | OM_CALLBACK_START;
}

void TW_InitJumpPad(OM_Object* object) {
  object->Touch = PlaceToucher;
  object->CallbackMask = OM_CALLBACK_TOUCH;
}
