// The glue between the engine's object manager and the router: the init
// function registered for the object types that item patterns name, the
// destroy callback that unbinds a game object from its entity, and the game
// objects made for a level's entities.
#include <list>
#include <set>
#include <string>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "ItemManager.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "TW_GameFunctions.h"

namespace {

// The names registered with the engine in this run. The engine's registry
// keeps its entries across levels (its reset empties them but keeps the
// count) and holds 512 in all, so a name registered again at every level
// start would fill it; one entry a name serves every later level, as the
// engine calls every matching entry at each level load.
std::set<std::string>& RegisteredNames() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void InitLevelObject(OM_Object* object) {
  if (!object) return;
  object->Destroy = OnLevelObjectDestroyed;
  object->CallbackMask = OM_CALLBACK_DESTROY;
}

void OnLevelObjectDestroyed(OM_Entity* entity) { Router.OnObjectDestroyed(entity); }

void ItemManager::SetItemPatterns(gb::Patterns* patterns) {
  if (!patterns) return;
  patterns_ = patterns;
  RegisterPatternObjectInits();
}

void ItemManager::RegisterPatternObjectInits() {
  if (!patterns_) return;
  std::list<std::string> patternNames;
  patterns_->GetItemPatternNames(patternNames);
  for (const std::string& patternName : patternNames) {
    const gb::BackendItem* prototype = patterns_->FindItemPattern(patternName);
    if (!prototype) continue;
    for (const std::string& component : prototype->Components) {
      if (RegisteredNames().count(component)) continue;
      // A name the engine refused (a full registry) is tried again next time.
      if (TW_RegisterObjectInit(component.c_str(), InitLevelObject) != 0) RegisteredNames().insert(component);
    }
  }
}

BridgeItem* ItemManager::CreateItemForObject(OM_Entity* entity) {
  if (!patterns_) return nullptr;
  if (BridgeItem* owner = FindItemByObject(entity)) return owner;
  if (!entity || !entity->Object) return nullptr;
  const std::string typeName(entity->Object->Name, strnlen(entity->Object->Name, sizeof entity->Object->Name));
  const std::string patternName = patterns_->FindPatternWithComponent(typeName);
  if (patternName.empty()) return nullptr;
  gb::BackendItem* item = patterns_->CreateItem(patternName);
  if (!item) return nullptr;
  auto* object = new BridgeItem(this);
  object->Init(item, {entity});
  return object;
}
