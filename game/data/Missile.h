// A projectile in flight.
#pragma once

#include "BackendItem.h"

namespace gb {

class Missile : public BackendItem {
 public:
  Missile() : BackendItem(ItemClassMissile) {}
  Missile(const Missile& other) = default;
  ~Missile() override = default;
};

}  // namespace gb
