// Least stand-in for a character's weapon children: no child is made,
// shown, hidden or placed yet; removing the children takes the registered
// ones off the router. The weapons' children come with "Game world: level
// objects, weapon children, control manager, key bindings and player
// control", which replaces this file.
#include "BridgeItem.h"
#include "ItemManager.h"

// No child is made: the caller keeps the item.
bool BridgeItem::CreateChildItem(gb::BackendItem* item) {
  (void)item;
  return false;
}

void BridgeItem::CreateWeaponChildren() {}

void BridgeItem::RemoveChildren(bool destroyEntities) {
  const std::vector<std::uint32_t> children = std::move(Children);
  Children.clear();
  if (router_)
    for (std::uint32_t child : children) router_->RemoveItem(child, destroyEntities);
}

void BridgeItem::HideChildren() {}

void BridgeItem::UpdateWeaponChildren() {}

void BridgeItem::SyncCurrentWeaponChild() {}
