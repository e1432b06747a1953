// The level's entities made game objects once the level is loaded.
#include "GameMgr.h"
#include "ItemManager.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"

void GameMgr::CreateItemsForObjects() {
  // A weapon child's entity is appended while the walk goes on; the walk
  // reaches it too and finds its game object already there.
  for (OM_Entity* entity = Terrain_Globals.Entities; entity; entity = entity->Next) Router.CreateItemForObject(entity);
}
