// A grid of cells and the backend items in it. Every item covers the cells
// of its InventoryItem placement; the inventory owns its items.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>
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
  // Marks the regions of the items, all inside the grid, however they
  // overlap, in one pass over the grid.
  void MarkOverlapping(const std::vector<const BackendItem*>& items);
  void Rebuild();
  bool Contains(const BackendItem* item) const;
  // The cell index (x * Height + y) of the first free w by h region (both
  // at least 1), column by column, or -1 when there is none
  // (InventorySearch.cpp).
  std::int64_t FindFreeRegion(std::int64_t w, std::int64_t h) const;
  void ForgetSearches();

  double weight_ = 0.0;
  BackendItem* owner_;
  std::vector<std::uint8_t> grid_;  // column by column: cell (x, y) at x * Height + y
  std::int64_t occupied_ = 0;       // the set cells of grid_

  // What the searches learnt while the grid only gained occupied cells: a
  // region is then first free no earlier than where one it covers was, and
  // nowhere when one it covers was nowhere. Forgotten when a cell is freed
  // or the grid made anew.
  struct Found {
    std::int64_t w, h;
    std::int64_t at;  // cell index
  };
  struct Searches {
    std::int64_t firstFree = 0;  // no cell before this index is free
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> found;  // (w, h) -> where
    std::deque<Found> recent;  // the last few found, newest first
    // The sizes found nowhere that cover no other such size: by width, the
    // least height found nowhere, falling as the width grows.
    std::map<std::int64_t, std::int64_t> nowhere;
    // Each column's longest free run when first needed (up to 0xffff), in
    // grids tall enough; a region taller than a column's run avoids it.
    std::vector<std::uint16_t> longest;
  };
  mutable Searches searches_;
};

}  // namespace gb
