// The engine's classes for the player: ammunition and armour pick-ups, the
// level change, and the player instance the game places.
#include <cstring>

#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "OM_ObjectManager.h"
#include "TW_ClassLayouts.h"
#include "TW_Engine.h"
#include "TW_GameFunctionsInternal.h"

char NextLevelName[TW_LEVEL_NAME_SIZE];
int32_t ChangingLevel;

char* KX_GetNextLevelName(void) { return NextLevelName; }
int32_t* KX_GetChangingLevel(void) { return &ChangingLevel; }

namespace {

// The game's player collides as a cylinder of this size.
constexpr float kPlayerRadius = 64.0f;
constexpr float kPlayerTop = 32.0f;
constexpr float kPlayerBottom = 0.0f;
// Only the game's first player may leave the level.
constexpr int32_t kFirstPlayer = 1;

void AmmoPickup(OM_Entity* instance, OM_Entity* other, OM_Contact*) {
  const TW_PickupData* data = TW_CustomData<TW_PickupData>(instance);
  if (!data || !other || !other->PlayerData) return;
  // The type comes from level data: one outside the counters would write
  // elsewhere in the block or past it.
  if (data->Type < 0 || data->Type >= TW_AMMO_TYPES) {
    KX_LOG("Ammo: ammunition type %d of %s%d is not 0-%d; ignored", data->Type, instance->Object->Name,
           instance->Number, TW_AMMO_TYPES - 1);
    return;
  }
  other->PlayerData->Ammo[data->Type] += data->Amount;
}

void ArmorPickup(OM_Entity* instance, OM_Entity* other, OM_Contact*) {
  const TW_PickupData* data = TW_CustomData<TW_PickupData>(instance);
  if (!data || !other || !other->PlayerData) return;
  other->PlayerData->Armor += data->Amount;
}

void LevelChange(OM_Entity* instance, OM_Entity* other, OM_Contact*) {
  const TW_LevelChangeData* data = TW_CustomData<TW_LevelChangeData>(instance);
  if (!data || !other || !other->PlayerData || other->Number != kFirstPlayer) return;
  TW_FieldName(data->NextLevel, NextLevelName);
  ChangingLevel = 1;
}

}  // namespace

void TW_InitAmmo(OM_Object* object) {
  object->Touch = AmmoPickup;
  object->CallbackMask = OM_CALLBACK_TOUCH;
}

void TW_InitArmor(OM_Object* object) {
  object->Touch = ArmorPickup;
  object->CallbackMask = OM_CALLBACK_TOUCH;
}

void TW_InitLevelChange(OM_Object* object) {
  object->Touch = LevelChange;
  object->CallbackMask = OM_CALLBACK_TOUCH;
}

OM_Entity* TW_CreateGamePlayer(const char* objectName, const float* position) {
  if (!objectName || !position) return nullptr;
  OM_Entity* player = OM_AddInstance(OM_FindObjectName(objectName, Terrain_Globals.Objects), position);
  if (!player) return nullptr;
  player->PlayerData = static_cast<TW_PlayerData*>(KX_malloc(sizeof(TW_PlayerData)));
  player->Flags |= OM_SLIDE | OM_COLLISION_SOLID;
  player->CollisionRadius = kPlayerRadius;
  player->CollisionTop = kPlayerTop;
  player->CollisionBottom = kPlayerBottom;
  return player;
}
