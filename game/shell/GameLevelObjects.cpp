// The level's entities made game objects once the level is loaded, and an
// item of a pattern made beside the player by the developer keys.
#include <string>
#include <vector>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "GameMath.h"
#include "GameMgr.h"
#include "ItemManager.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "TW_Engine.h"

namespace {

// Where a spawned item lands, from the player's position.
constexpr float kSpawnOffset[3] = {50.0f, 20.0f, 50.0f};

}  // namespace

void GameMgr::CreateItemsForObjects() {
  // A weapon child's entity is appended while the walk goes on; the walk
  // reaches it too and finds its game object already there.
  for (OM_Entity* entity = Terrain_Globals.Entities; entity; entity = entity->Next) Router.CreateItemForObject(entity);
}

void GameMgr::SpawnNearPlayer(const std::string& patternName) {
  const BridgeItem* player = Router.GetPlayer();
  OM_Entity* node = player ? player->GetFirstNode() : nullptr;
  gb::Patterns* patterns = Router.GetItemPatterns();
  if (!node || !patterns) return;
  gb::BackendItem* item = patterns->CreateItem(patternName);
  if (!item) return;
  float at[3];
  GetEntityPosition(node, at);
  for (int i = 0; i < 3; ++i) at[i] += kSpawnOffset[i];
  std::vector<OM_Entity*> nodes;
  for (const std::string& name : item->Components) {
    if (name.empty()) continue;
    OM_Object* type = OM_FindObjectName(name.c_str(), Terrain_Globals.Objects);
    if (!type) continue;
    if (OM_Entity* entity = OM_AddInstance(type, at)) nodes.push_back(entity);
  }
  auto* object = new BridgeItem(&Router);
  object->Init(item, nodes);
}
