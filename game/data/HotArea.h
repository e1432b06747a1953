// A region of the level that acts through its triggers and components.
#pragma once

#include "BackendItem.h"

namespace gb {

class HotArea : public BackendItem {
 public:
  HotArea() : BackendItem(ItemClassHotArea) {}
  HotArea(const HotArea& other) = default;
  ~HotArea() override = default;
};

}  // namespace gb
