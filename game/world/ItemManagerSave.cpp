// Saving and loading the router's queue, its game objects and its flags
// with a saved game.
#include <memory>
#include <string>

#include "BridgeItem.h"
#include "ItemManager.h"
#include "Section.h"
#include "GameMath.h"

void ItemManager::Save(Section* section) {
  if (!section) return;
  MessageRouter::Save(section->AddSection("MessageRouter"));
  Section* items = section->AddSection("Items");
  for (const auto& [id, item] : items_) item->Save(items->AddSection(std::to_string(id)));
  section->AddInt("PlayerId", static_cast<std::int32_t>(PlayerId));
  section->AddBool("PlayerFrozen", PlayerFrozen);
  section->AddBool("LevelEnded", LevelEnded);
  section->AddBool("PlayerKilled", PlayerKilled);
  section->AddBool("IsWater", IsWater);
}

void ItemManager::Load(Section* section) {
  if (!section) return;
  if (Section* queue = section->GetSection("MessageRouter")) MessageRouter::Load(queue);
  PlayerId = static_cast<std::uint32_t>(section->GetInt("PlayerId"));
  if (Section* items = section->GetSection("Items")) {
    // Walked in key order as listed: each object's section is at hand
    // without a search by its name among all the others.
    for (const auto& [key, value] : items->Values()) {
      Section* saved = value.AsSection();
      if (!saved) continue;
      auto item = std::make_unique<BridgeItem>(this);
      item->Load(saved);
      // An object without a backend item would be read as one by every
      // frame and query; a refused one goes too, and neither may take the
      // registered objects it names as children with it.
      if (!item->Item || !AddItem(item.get(), item->GetId())) {
        item->Children.clear();
        continue;
      }
      BridgeItem* loaded = item.release();
      if (loaded->GetId() != PlayerId || PlayerId == 0) continue;
      player_ = loaded;
      if (OM_Entity* node = loaded->GetFirstNode()) {
        float at[3];
        GetEntityPosition(node, at);
        loaded->SendMessage(MSG_TELEPORT, "", loaded->GetId(), "", new VectorMsgData(at[0], at[1], at[2]), true, 0);
      }
    }
  }
  PlayerFrozen = section->GetBool("PlayerFrozen");
  LevelEnded = section->GetBool("LevelEnded");
  PlayerKilled = section->GetBool("PlayerKilled");
  IsWater = section->GetBool("IsWater");
}
