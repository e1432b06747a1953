// The backend record of every living thing of a level.
#pragma once

#include <string>

#include "BackendItem.h"

namespace gb {

class Weapon;

class Character : public BackendItem {
 public:
  explicit Character(std::int32_t itemClass) : BackendItem(itemClass) {}
  Character(const Character& other) = default;
  ~Character() override = default;

  // The weapon item the character holds: the inventory's item named by
  // CurrentWeaponId when it is a weapon, else null.
  Weapon* GetCurrentWeapon() const;

  std::string CurrentWeaponId;  // TypeItemId of the weapon item held
};

}  // namespace gb
