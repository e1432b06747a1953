// Saving and loading the router's queue, its game objects and its flags
// with a saved game.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BridgeItem.h"
#include "ItemManager.h"
#include "Section.h"
#include "GameMath.h"

namespace {

// The children lists of the loaded objects kept as a forest of ids: an id
// is the child of one object at most and never its own ancestor, so a
// message passed down to the children reaches every object below once, and
// showing a weapon child never comes back to its parent. The trees are
// sets of a union-find, so each test costs next to nothing.
class ChildForest {
 public:
  // False, with nothing changed, when the child has a parent already or the
  // parent lies in the child's own tree (the child itself included).
  bool Adopt(std::uint32_t parent, std::uint32_t child) {
    if (adopted_.count(child)) return false;
    const std::uint32_t top = Root(parent);
    const std::uint32_t below = Root(child);
    if (top == below) return false;
    adopted_.insert(child);
    // The smaller tree joins the larger one.
    Set& a = sets_[top];
    Set& b = sets_[below];
    if (a.size < b.size) {
      a.up = below;
      b.size += a.size;
    } else {
      b.up = top;
      a.size += b.size;
    }
    return true;
  }

 private:
  struct Set {
    std::uint32_t up;
    std::uint32_t size;
  };
  std::uint32_t Root(std::uint32_t id) {
    std::uint32_t root = sets_.try_emplace(id, Set{id, 1}).first->second.up;
    while (sets_[root].up != root) root = sets_[root].up;
    // Every id on the way points at the root from now on.
    while (id != root) {
      Set& set = sets_[id];
      id = set.up;
      set.up = root;
    }
    return root;
  }

  std::unordered_set<std::uint32_t> adopted_;  // the ids that have a parent
  std::unordered_map<std::uint32_t, Set> sets_;
};

}  // namespace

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
    ChildForest forest;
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
      // A child another object listed first, or one that would close a
      // loop, is left out (only a damaged save lists such).
      std::vector<std::uint32_t> kept;
      for (std::uint32_t child : loaded->Children)
        if (forest.Adopt(loaded->GetId(), child)) kept.push_back(child);
      loaded->Children = std::move(kept);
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
