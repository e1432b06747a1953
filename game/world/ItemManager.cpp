/*
 * Owns the game's live items and steps them once per frame. One map leads from id to item and a
 * second from engine entity to id, so a lookup by entity passes through both, and removal has to
 * keep the two in step. A frame first drops the items flagged for deletion, then runs the message
 * router, sorts out the player's place in the water and finally updates the enabled items.
 * Messages and updates may change the registry along the way, so items are looked up again by id
 * after a message.
 */
#include "ItemManager.h"

#include <limits>
#include <string>
#include <vector>

#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "GameGlobals.h"
#include "GameMath.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "TW_LevelInfo.h"

namespace {

// The player's environment, as its controller keeps it.
enum : int { kOnLand = 0, kWading = 1, kUnderWater = 2 };

// The length is bounded by the array, since a name that fills it need not end in a zero. The
// number tells entities of the same name apart: "Orc" with number 12 gives "Orc12".
std::string EntityName(const OM_Entity* entity) {
  const std::string object(entity->ObjectName, strnlen(entity->ObjectName, sizeof entity->ObjectName));
  return object + std::to_string(entity->Number);
}

}  // namespace

ItemManager::ItemManager(const std::string& logFileName) : MessageRouter(logFileName) {}

ItemManager::~ItemManager() { DeleteAllItems(); }

void ResetItemManager() { Router.Clear(); }

// --- Registry ---

bool ItemManager::AddItem(BridgeItem* item, std::uint32_t wantedId) {
  if (!item) return false;
  // A wanted id that is free is used as it stands, and the item's own id and name are not touched.
  // If it is 0 or taken, a new id is given, but only to an item that has none yet.
  if (wantedId != 0 && items_.count(wantedId) == 0) {
    items_[wantedId] = item;
    ++registryChanges_;
  } else {
    if (item->GetId() != 0) return false;
    // The map is ordered by id, so its last entry holds the largest: with 3 and 9 registered the
    // next id is 10, and gaps are not filled.
    const std::uint32_t largest = items_.empty() ? 0 : items_.rbegin()->first;
    // Past the last id there is none to give; 0 would read as "no id".
    if (largest == std::numeric_limits<std::uint32_t>::max()) return false;
    const std::uint32_t id = largest + 1;
    item->SetId(id);
    if (OM_Entity* node = item->GetFirstNode()) item->SetName(EntityName(node));
    items_[id] = item;
    ++registryChanges_;
    wantedId = id;
  }
  // An entity that is already mapped keeps its earlier item, because emplace does not overwrite.
  for (OM_Entity* node : item->Nodes)
    if (node) objects_.emplace(node, wantedId);
  // Items added after the mesh was set get it here; SetNaviMesh serves those already registered.
  if (naviMesh_) item->SetNaviMesh(naviMesh_);
  return true;
}

BridgeItem* ItemManager::FindItem(std::uint32_t id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

BridgeItem* ItemManager::FindItemByObject(const OM_Entity* entity) const {
  const auto it = objects_.find(entity);
  return it == objects_.end() ? nullptr : FindItem(it->second);
}

// The caller must have taken the item out of items_ already; only the entity map and the player
// pointer are cleared here before the object is deleted.
void ItemManager::DestroyItem(BridgeItem* item, bool destroyEntities) {
  if (!item) return;
  if (item == player_) {
    player_ = nullptr;
    PlayerId = 0;
  }
  // Unmapped first, so the engine's destroy callback finds no owner.
  const std::vector<OM_Entity*> nodes = item->Nodes;
  for (OM_Entity* node : nodes) {
    objects_.erase(node);
    if (destroyEntities && node) OM_DestroyEntity(node);
  }
  // Emptied before the destructor runs, since pointers to destroyed entities would dangle.
  item->Nodes.clear();
  ++registryChanges_;
  delete item;
}

void ItemManager::RemoveItem(std::uint32_t id, bool destroyEntities) {
  const auto it = items_.find(id);
  if (it == items_.end()) return;
  BridgeItem* item = it->second;
  // The entry goes before the object: its destructor removes its children
  // through here, and must not find it again.
  EraseItem(it);
  DestroyItem(item, destroyEntities);
}

void ItemManager::OnObjectDestroyed(OM_Entity* entity) {
  const auto it = objects_.find(entity);
  if (it == objects_.end()) return;
  BridgeItem* item = FindItem(it->second);
  // Unmapped before the item is told, so a lookup of the dying entity made from its handler finds
  // nothing. The item itself stays registered.
  objects_.erase(it);
  if (item) item->OnNodeDestroyed(entity);
}

void ItemManager::DeleteAllItems() {
  while (!items_.empty()) {
    // The first entry is fetched anew each round, because deleting an item may remove its children
    // and invalidate a kept iterator.
    const auto it = items_.begin();
    BridgeItem* item = it->second;
    EraseItem(it);
    DestroyItem(item, false);
  }
  objects_.clear();
  MessageRouter::Clear();
}

void ItemManager::Clear() {
  MessageRouter::Clear();
  DeleteAllItems();
  PlayerId = 0;
  player_ = nullptr;
  // The patterns and the mesh are only forgotten, not deleted, and have to be set again before
  // use.
  patterns_ = nullptr;
  naviMesh_ = nullptr;
}

void ItemManager::SetPlayerByObject(OM_Entity* entity) {
  if (!entity) return;
  // Cleared even when the entity belongs to no item; the former player then stays in place.
  PlayerKilled = false;
  if (BridgeItem* item = FindItemByObject(entity)) {
    PlayerId = item->GetId();
    player_ = item;
  }
}

void ItemManager::SetNaviMesh(NaviMesh* mesh) {
  if (!mesh || mesh == naviMesh_) return;
  naviMesh_ = mesh;
  WalkItems([mesh](std::uint32_t, BridgeItem* item) {
    item->SetNaviMesh(mesh);
    return true;
  });
}

int ItemManager::GetPlayerMotionType() const {
  if (!player_ || !player_->Motions || !player_->Motions->CurrentMotion) return -1;
  return player_->Motions->CurrentMotion->MotionType;
}

// --- Frame ---

void ItemManager::Update(double frameTime) {
  WalkItems([this](std::uint32_t id, BridgeItem* item) {
    if (item->DeleteFlag) RemoveItem(id, true);
    return true;
  });
  MessageRouter::Update();
  if (PlayerFrozen && !Dialogs.IsRunning() && !CutScenes.IsRunning()) PlayerFrozen = false;

  // The player's position is read once, before the items move, so every range test in this frame
  // uses the same point.
  float playerAt[3];
  bool havePlayer = false;
  if (player_ && player_->GetFirstNode()) {
    GetEntityPosition(player_->GetFirstNode(), playerAt);
    havePlayer = true;
  }
  UpdateWater();

  WalkItems([&](std::uint32_t id, BridgeItem* item) {
    // Asked again for each item, since an item's update may start a dialog or cut scene; the rest
    // of the walk is then dropped.
    if (Dialogs.IsRunning() || CutScenes.IsRunning()) return false;
    // Once the player is killed, only the player's own item is still updated.
    if (PlayerKilled && item != player_) return true;
    if (item != player_ && !PlayerFrozen && havePlayer && item->GetFirstNode() && item->Item) {
      float at[3];
      GetEntityPosition(item->GetFirstNode(), at);
      const double range = item->Item->NotifyRange;
      // Both sides are squared: a notify range of 10 covers squared distances up to 100. Items
      // that are not enabled are notified too, though not updated below.
      if (SquaredDistance(playerAt, at) <= range * range)
        PostMessage(MSG_PLAYER_IN_RANGE, "", 0, "", id, "", nullptr, true, 0);
      // The message may have changed the registry.
      item = FindItem(id);
      if (!item) return true;
    }
    if (item->Item && item->Item->Enabled) item->Update(frameTime);
    return true;
  });
}

void ItemManager::PostToPlayer(std::int32_t code) { PostMessage(code, "", 0, "", PlayerId, "", nullptr, true, 0); }

void ItemManager::UpdateWater() {
  if (!player_) return;
  CCharacter* controller = player_->Control ? player_->Control->GetPlayerController() : nullptr;
  auto setMode = [controller](int mode) {
    if (controller) controller->EnvironmentMode = mode;
  };
  OM_Entity* node = player_->GetFirstNode();
  // Without water in the level, or without a node, the player counts as on land and no water
  // message is posted.
  if (!node || !IsWater) {
    setMode(kOnLand);
    return;
  }
  const float water = LevelInfo.WaterHeight;
  const BoundingBox* box = player_->SwimBox ? player_->SwimBox : player_->BBox;
  // Centre and top of the box decide. With the centre at height 4 and the top at 8, water at 3
  // leaves the player on land, water at 5 makes it wade, as the midpoint 6 is still above, and
  // water at 7 puts it under.
  if (box && box->Centre[1] > water) {
    setMode(kOnLand);
    PostToPlayer(MSG_ABOVE_WATER);
    return;
  }
  if (box && 0.5f * (box->Centre[1] + box->Max[1]) > water) {
    setMode(kWading);
    PostToPlayer(MSG_ABOVE_WATER);
    return;
  }
  // Without a box there is no wading: the node's height alone decides between land and under
  // water.
  if (!box && node->Pos[1] > water) {
    setMode(kOnLand);
    PostToPlayer(MSG_ABOVE_WATER);
    return;
  }
  setMode(kUnderWater);
  // The player may have gone with a message; read its stat while it is there.
  BridgeItem* player = player_;
  const gb::Stat* oxygen = player && player->Item ? player->Item->GetStat(StatOxygen) : nullptr;
  if (oxygen && oxygen->CurValue <= 0) PostToPlayer(MSG_NO_OXYGEN);
  PostToPlayer(MSG_UNDER_WATER);
}
