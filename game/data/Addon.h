// A thing of the level that acts through its triggers and components.
#pragma once

#include "BackendItem.h"

namespace gb {

class Addon : public BackendItem {
 public:
  Addon() : BackendItem(ItemClassAddon) {}
  Addon(const Addon& other) = default;
  ~Addon() override = default;
};

}  // namespace gb
