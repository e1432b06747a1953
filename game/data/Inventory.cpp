#include "Inventory.h"

#include <algorithm>

#include "BackendItem.h"
#include "Exception.h"
#include "PowerUp.h"
#include "Section.h"

namespace gb {

namespace {

// An item covers at least one cell each way.
std::int64_t Span(std::int32_t size) { return size < 1 ? 1 : size; }

// Larger grids than this in a file are damage, not a backpack.
constexpr std::int64_t kMaxCells = std::int64_t(1) << 24;

}  // namespace

Inventory::Inventory(std::int32_t width, std::int32_t height, BackendItem* owner) : owner_(owner) {
  MakeGrid(width, height);
}

Inventory::Inventory(const Inventory& source, BackendItem* owner) : WeightLimit(source.WeightLimit), owner_(owner) {
  weight_ = source.weight_;
  MakeGrid(source.Width, source.Height);
  for (const BackendItem* item : source.Stuff)
    if (BackendItem* copy = CloneBackendItem(item)) Stuff.push_back(copy);
  Rebuild();
}

Inventory::~Inventory() {
  for (BackendItem* item : Stuff) delete item;
}

void Inventory::MakeGrid(std::int32_t width, std::int32_t height) {
  // A grid with no cells one way has none at all: keeping the other side
  // would only make every search walk it.
  if (width <= 0 || height <= 0) width = height = 0;
  const std::int64_t cells = static_cast<std::int64_t>(width) * height;
  if (cells > kMaxCells) throw Exception("Inventory is too large!");
  Width = width;
  Height = height;
  grid_.assign(static_cast<std::size_t>(cells), 0);
  occupied_ = 0;
  ForgetSearches();
}

bool Inventory::IsInside(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
  return x >= 0 && y >= 0 && x + w <= Width && y + h <= Height;
}

bool Inventory::IsFree(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
  if (!IsInside(x, y, w, h)) return false;
  for (std::int64_t cx = x; cx < x + w; ++cx)
    for (std::int64_t cy = y; cy < y + h; ++cy)
      if (grid_[static_cast<std::size_t>(cx * Height + cy)]) return false;
  return true;
}

bool Inventory::IsOccupied(std::int32_t x, std::int32_t y) const {
  return IsInside(x, y, 1, 1) && grid_[static_cast<std::size_t>(std::int64_t(x) * Height + y)] != 0;
}

// Marks or frees the item's cells. An item whose region reaches beyond the
// grid has no place and owns no cell, so it marks and frees nothing: the
// cells inside its region may be another item's.
void Inventory::Mark(const BackendItem* item, std::uint8_t value) {
  const std::int64_t w = Span(item->WidthInInventory);
  const std::int64_t h = Span(item->HeightInInventory);
  if (!IsInside(item->SlotX, item->SlotY, w, h)) return;
  if (!value) ForgetSearches();
  for (std::int64_t cx = item->SlotX; cx < item->SlotX + w; ++cx)
    for (std::int64_t cy = item->SlotY; cy < item->SlotY + h; ++cy) {
      std::uint8_t& cell = grid_[static_cast<std::size_t>(cx * Height + cy)];
      occupied_ += (value ? 1 : 0) - (cell ? 1 : 0);
      cell = value;
    }
}

void Inventory::MarkOverlapping(const std::vector<const BackendItem*>& items) {
  // A sweep over the columns; down each, a count of the regions over each
  // cell, kept as the differences between neighbours.
  struct Edge {
    std::int64_t x;         // the column where a region starts or ends
    std::int64_t from, to;  // the rows it covers
    std::int64_t change;    // +1 at its start, -1 past its end
  };
  std::vector<Edge> edges;
  edges.reserve(items.size() * 2);
  for (const BackendItem* item : items) {
    const std::int64_t x = item->SlotX, y = item->SlotY;
    const std::int64_t w = Span(item->WidthInInventory), h = Span(item->HeightInInventory);
    edges.push_back({x, y, y + h, 1});
    edges.push_back({x + w, y, y + h, -1});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.x < b.x; });
  std::vector<std::int64_t> differences(static_cast<std::size_t>(Height + 1), 0);
  auto edge = edges.begin();
  for (std::int64_t x = 0; x < Width; ++x) {
    for (; edge != edges.end() && edge->x == x; ++edge) {
      differences[static_cast<std::size_t>(edge->from)] += edge->change;
      differences[static_cast<std::size_t>(edge->to)] -= edge->change;
    }
    std::int64_t over = 0;
    for (std::int64_t y = 0; y < Height; ++y) {
      over += differences[static_cast<std::size_t>(y)];
      if (over <= 0) continue;
      std::uint8_t& cell = grid_[static_cast<std::size_t>(x * Height + y)];
      if (!cell) ++occupied_;
      cell = 1;
    }
  }
}

bool Inventory::Contains(const BackendItem* item) const {
  return std::find(Stuff.begin(), Stuff.end(), item) != Stuff.end();
}

bool Inventory::FindFreePlace(std::int32_t width, std::int32_t height, POINT* out) const {
  const std::int64_t at = FindFreeRegion(Span(width), Span(height));
  if (at < 0) return false;
  if (out) {
    out->x = static_cast<LONG>(at / Height);
    out->y = static_cast<LONG>(at % Height);
  }
  return true;
}

bool Inventory::AddItem(BackendItem* item, std::int32_t x, std::int32_t y) {
  if (!item) return false;
  if (Contains(item)) return MoveItem(item, x, y);
  if (!IsFree(x, y, Span(item->WidthInInventory), Span(item->HeightInInventory))) return false;
  item->SlotX = x;
  item->SlotY = y;
  Mark(item, 1);
  Stuff.push_back(item);
  weight_ += item->Weight;
  return true;
}

bool Inventory::MoveItem(BackendItem* item, std::int32_t x, std::int32_t y) {
  if (!item || !Contains(item)) return false;
  if (item->SlotX == x && item->SlotY == y) return true;
  Mark(item, 0);
  if (IsFree(x, y, Span(item->WidthInInventory), Span(item->HeightInInventory))) {
    item->SlotX = x;
    item->SlotY = y;
    Mark(item, 1);
    return true;
  }
  Mark(item, 1);
  return false;
}

bool Inventory::RemoveItem(BackendItem* item) {
  auto it = std::find(Stuff.begin(), Stuff.end(), item);
  if (it == Stuff.end()) return true;
  Mark(item, 0);
  weight_ -= item->Weight;
  Stuff.erase(it);
  return true;
}

BackendItem* Inventory::FindItem(const std::string& typeItemId) const {
  for (BackendItem* item : Stuff)
    if (item->TypeItemId == typeItemId) return item;
  return nullptr;
}

int Inventory::CountItems(const std::string& typeItemId) const {
  int count = 0;
  for (const BackendItem* item : Stuff)
    if (item->TypeItemId == typeItemId) ++count;
  return count;
}

void Inventory::GetItemsOfClass(std::list<BackendItem*>& out, std::int32_t itemClass) const {
  out.clear();
  for (BackendItem* item : Stuff)
    if (item->ItemClass == itemClass) out.push_back(item);
}

int Inventory::CountPowerUpsFor(const std::string& statName) const {
  int count = 0;
  for (const BackendItem* item : Stuff) {
    if (item->ItemClass != ItemClassPowerUp) continue;
    const auto* powerUp = dynamic_cast<const PowerUp*>(item);
    if (powerUp && powerUp->GetStatValue(statName) != 0) ++count;
  }
  return count;
}

bool Inventory::Resize(std::int32_t width, std::int32_t height) {
  MakeGrid(width, height);
  Rebuild();
  return true;
}

void Inventory::Clear() {
  for (BackendItem* item : Stuff) delete item;
  Stuff.clear();
  weight_ = 0.0;
  MakeGrid(0, 0);
}

// Items whose stored slot lies inside the grid keep it (overlaps and all);
// the others get the first free place of their size. An item that finds
// none stays in the list without a place and marks nothing.
void Inventory::Rebuild() {
  std::list<BackendItem*> setAside;
  std::vector<const BackendItem*> placed;
  std::int64_t area = 0;  // of the placed regions, shared cells counted for each
  for (BackendItem* item : Stuff) {
    const std::int64_t w = Span(item->WidthInInventory);
    const std::int64_t h = Span(item->HeightInInventory);
    if (IsInside(item->SlotX, item->SlotY, w, h)) {
      placed.push_back(item);
      area += w * h;
    } else {
      setAside.push_back(item);
    }
  }
  // Marked one by one, regions lying over each other would write their
  // shared cells again for each; past the size of the grid, one pass over
  // it is cheaper and marks the same cells.
  if (area <= static_cast<std::int64_t>(grid_.size()))
    for (const BackendItem* item : placed) Mark(item, 1);
  else
    MarkOverlapping(placed);
  for (BackendItem* item : setAside) {
    POINT place;
    if (!FindFreePlace(item->WidthInInventory, item->HeightInInventory, &place)) continue;
    item->SlotX = place.x;
    item->SlotY = place.y;
    Mark(item, 1);
  }
}

void Inventory::Load(Section* section) {
  Clear();
  if (!section) return;
  MakeGrid(section->GetInt("Width"), section->GetInt("Height"));
  WeightLimit = section->GetInt("WeightLimit");
  if (Section* stuff = section->GetSection("Stuff")) {
    Section::KeyList keys;
    stuff->GetKeyNamesOfType(keys, Section::TypeSection);
    for (const std::string& key : keys) {
      Section* entry = stuff->GetSection(key);
      Section* stored = entry->GetSection("BackendItem");
      if (!stored) continue;
      BackendItem* item = CreateBackendItem(entry->GetInt("ItemClass"));
      if (!item) continue;
      Stuff.push_back(item);  // owned from here, also when its load fails
      item->Load(stored);
      weight_ += item->Weight;
    }
  }
  Rebuild();
}

void Inventory::Save(Section* section) {
  if (!section) return;
  section->AddInt("Width", Width);
  section->AddInt("Height", Height);
  section->AddInt("WeightLimit", WeightLimit);
  Section* stuff = section->AddSection("Stuff");
  int counter = 0;
  for (BackendItem* item : Stuff) {
    Section* entry = stuff->AddSection(std::to_string(counter++));
    entry->AddInt("ItemClass", item->ItemClass);
    item->Save(entry->AddSection("BackendItem"));
  }
}

}  // namespace gb
