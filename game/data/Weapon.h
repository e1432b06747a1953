// Anything a character attacks with.
#pragma once

#include "BackendItem.h"

namespace gb {

class Weapon : public BackendItem {
 public:
  Weapon() : BackendItem(ItemClassWeapon) {}
  Weapon(const Weapon& other) = default;
  ~Weapon() override = default;
};

}  // namespace gb
