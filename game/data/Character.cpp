#include "Character.h"

#include "Weapon.h"

namespace gb {

Weapon* Character::GetCurrentWeapon() const {
  if (!Inventory || CurrentWeaponId.empty()) return nullptr;
  BackendItem* item = Inventory->FindItem(CurrentWeaponId);
  if (!item || item->ItemClass != ItemClassWeapon) return nullptr;
  return dynamic_cast<Weapon*>(item);
}

}  // namespace gb
