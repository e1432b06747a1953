/*
 * Keeps an item's weight, size in cells and slot, and moves them to and from a Section under
 * matching keys.
 */
#include "InventoryItem.h"

#include "Section.h"

namespace gb {

void InventoryItem::ResetPlacement() {
  Weight = 0.0;
  WidthInInventory = 1;
  HeightInInventory = 1;
  SlotX = 0;
  SlotY = 0;
}

void InventoryItem::Load(Section* section) {
  // Resets before the null check, so a null section leaves a weightless 1 by 1 item at slot 0, 0.
  ResetPlacement();
  if (!section) return;
  HeightInInventory = section->GetInt("HeightInInventory");
  WidthInInventory = section->GetInt("WidthInInventory");
  SlotX = section->GetInt("SlotX");
  SlotY = section->GetInt("SlotY");
  Weight = section->GetDouble("Weight");
}

void InventoryItem::Save(Section* section) {
  if (!section) return;
  section->AddInt("HeightInInventory", HeightInInventory);
  section->AddInt("WidthInInventory", WidthInInventory);
  section->AddInt("SlotX", SlotX);
  section->AddInt("SlotY", SlotY);
  section->AddDouble("Weight", Weight);
}

}  // namespace gb
