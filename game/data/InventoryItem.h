// How a backend item sits in somebody's inventory: its weight, the cells
// it covers and its top-left cell.
#pragma once

#include <cstdint>

class Section;

namespace gb {

class InventoryItem {
 public:
  InventoryItem() = default;
  InventoryItem(const InventoryItem&) = default;
  InventoryItem& operator=(const InventoryItem&) = default;
  virtual ~InventoryItem() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section);

  void ResetPlacement();

  double Weight = 0.0;
  std::int32_t WidthInInventory = 1;
  std::int32_t HeightInInventory = 1;
  std::int32_t SlotX = 0;
  std::int32_t SlotY = 0;
};

}  // namespace gb
