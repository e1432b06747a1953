// A grid of cells and the backend items in it. Every item covers the cells
// of its InventoryItem placement; the inventory owns its items.
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class Section;

namespace gb {

class BackendItem;

class Inventory {
 public:
  Inventory(std::int32_t width, std::int32_t height, BackendItem* owner);
  // Clones of the source's items for a new owner.
  Inventory(const Inventory& source, BackendItem* owner);
  Inventory(const Inventory&) = delete;
  Inventory& operator=(const Inventory&) = delete;
  virtual ~Inventory();

  virtual void Load(Section* section);
  virtual void Save(Section* section);

  // Places the item at (x, y) when its region there is free; an item that
  // is already inside is moved instead.
  bool AddItem(BackendItem* item, std::int32_t x, std::int32_t y);
  bool MoveItem(BackendItem* item, std::int32_t x, std::int32_t y);
  // Unlinks the item (the caller takes it over); true also when it is absent.
  bool RemoveItem(BackendItem* item);
  // The first free slot for a width by height item, column by column.
  bool FindFreePlace(std::int32_t width, std::int32_t height, POINT* out) const;

  BackendItem* FindItem(const std::string& typeItemId) const;
  int CountItems(const std::string& typeItemId) const;
  void GetItemsOfClass(std::list<BackendItem*>& out, std::int32_t itemClass) const;
  int CountPowerUpsFor(const std::string& statName) const;

  bool Resize(std::int32_t width, std::int32_t height);
  void Clear();

  bool IsOccupied(std::int32_t x, std::int32_t y) const;
  double GetWeight() const { return weight_; }
  BackendItem* GetOwner() const { return owner_; }

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t WeightLimit = 0;  // kept with the inventory; nothing compares with it
  std::list<BackendItem*> Stuff;  // owned, in insertion order

 private:
  void MakeGrid(std::int32_t width, std::int32_t height);
  bool IsInside(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const;
  bool IsFree(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const;
  void Mark(const BackendItem* item, std::uint8_t value);
  void Rebuild();
  bool Contains(const BackendItem* item) const;

  double weight_ = 0.0;
  BackendItem* owner_;
  std::vector<std::uint8_t> grid_;  // column by column: cell (x, y) at x * Height + y
};

}  // namespace gb
