#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BackendItem.h"
#include "Character.h"
#include "Hero.h"
#include "HotArea.h"
#include "Exception.h"
#include "Inventory.h"
#include "PowerUp.h"
#include "Section.h"
#include "Weapon.h"

namespace {

gb::BackendItem* Thing(const std::string& id, int w = 1, int h = 1, double weight = 1.0) {
  auto* item = new gb::HotArea();
  item->TypeItemId = id;
  item->WidthInInventory = w;
  item->HeightInInventory = h;
  item->Weight = weight;
  return item;
}

std::string Slot(const gb::BackendItem* item) {
  return "(" + std::to_string(item->SlotX) + "," + std::to_string(item->SlotY) + ")";
}

std::string Grid(const gb::Inventory& inv) {
  std::string rows;
  for (int y = 0; y < inv.Height; ++y) {
    for (int x = 0; x < inv.Width; ++x) rows += inv.IsOccupied(x, y) ? '#' : '.';
    rows += '/';
  }
  return rows;
}

// A region as the placement rules see it: sizes below 1 count as 1.
struct Region {
  std::int64_t x, y, w, h;
};

Region RegionOf(const gb::BackendItem* item) {
  return {item->SlotX, item->SlotY, std::max(item->WidthInInventory, 1), std::max(item->HeightInInventory, 1)};
}

// The first place of a w by h region, column by column, where every cell is
// free in `occupied` (x * height + y); false when there is none.
bool FirstFitAsDescribed(const std::vector<bool>& occupied, std::int64_t width, std::int64_t height, std::int64_t w,
                         std::int64_t h, POINT* at) {
  w = std::max<std::int64_t>(w, 1);
  h = std::max<std::int64_t>(h, 1);
  for (std::int64_t x = 0; x + w <= width; ++x)
    for (std::int64_t y = 0; y + h <= height; ++y) {
      bool free = true;
      for (std::int64_t cx = x; free && cx < x + w; ++cx)
        for (std::int64_t cy = y; free && cy < y + h; ++cy) free = !occupied[cx * height + cy];
      if (free) {
        *at = {static_cast<LONG>(x), static_cast<LONG>(y)};
        return true;
      }
    }
  return false;
}

std::vector<bool> CellsOf(const gb::Inventory& inv) {
  std::vector<bool> cells(static_cast<std::size_t>(inv.Width) * inv.Height);
  for (int x = 0; x < inv.Width; ++x)
    for (int y = 0; y < inv.Height; ++y) cells[static_cast<std::size_t>(x) * inv.Height + y] = inv.IsOccupied(x, y);
  return cells;
}

// The grid rebuild worked out from the rules: regions inside the grid are
// marked where they are, overlaps and all; each other one, in order, takes
// the first fit and is marked there, or keeps its slot when none fits.
// Gives the slots and the cells.
std::pair<std::vector<Region>, std::vector<bool>> RebuildAsDescribed(std::vector<Region> regions,
                                                                     std::int64_t width, std::int64_t height) {
  std::vector<bool> cells(static_cast<std::size_t>(width * height));
  auto inside = [&](const Region& r) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= width && r.y + r.h <= height; };
  auto mark = [&](const Region& r) {
    for (std::int64_t x = r.x; x < r.x + r.w; ++x)
      for (std::int64_t y = r.y; y < r.y + r.h; ++y) cells[x * height + y] = true;
  };
  for (const Region& r : regions)
    if (inside(r)) mark(r);
  for (Region& r : regions) {
    POINT at;
    if (inside(r) || !FirstFitAsDescribed(cells, width, height, r.w, r.h, &at)) continue;
    r.x = at.x;
    r.y = at.y;
    mark(r);
  }
  return {regions, cells};
}

}  // namespace

TEST(Inventory, FirstFitGoesColumnByColumn) {
  gb::Hero owner;
  owner.Inventory = std::make_unique<gb::Inventory>(2, 2, &owner);
  std::vector<gb::BackendItem*> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(Thing("i" + std::to_string(i)));
    ASSERT_TRUE(owner.AddToInventory(items.back()));
  }
  EXPECT_EQ(Slot(items[0]) + Slot(items[1]) + Slot(items[2]) + Slot(items[3]), "(0,0)(0,1)(1,0)(1,1)");
  std::unique_ptr<gb::BackendItem> fifth(Thing("i4"));
  EXPECT_FALSE(owner.AddToInventory(fifth.get()));
  EXPECT_EQ(owner.Inventory->Stuff.size(), 4u);
  EXPECT_FALSE(owner.AddToInventory(nullptr));
  gb::Hero noInventory;
  EXPECT_FALSE(noInventory.AddToInventory(fifth.get()));
  EXPECT_FALSE(noInventory.RemoveFromInventory(fifth.get()));
}

TEST(Inventory, FindFreePlaceAndRegionsBeyondTheGrid) {
  gb::Inventory inv(3, 3, nullptr);
  ASSERT_TRUE(inv.AddItem(Thing("big", 2, 2), 0, 0));
  POINT p{-1, -1};
  ASSERT_TRUE(inv.FindFreePlace(1, 3, &p));
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 0);
  EXPECT_FALSE(inv.FindFreePlace(2, 2, &p));
  EXPECT_FALSE(inv.FindFreePlace(4, 1, &p));
  EXPECT_TRUE(inv.FindFreePlace(0, 0, &p));  // a size of 0 counts as 1
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 2);

  gb::Inventory small(2, 2, nullptr);
  std::unique_ptr<gb::BackendItem> wide(Thing("w", 2, 2));
  EXPECT_FALSE(small.AddItem(wide.get(), 1, 1));
  EXPECT_FALSE(small.AddItem(wide.get(), -1, 0));
  EXPECT_FALSE(small.AddItem(wide.get(), 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_EQ(Grid(small), "../../");
  EXPECT_FALSE(small.AddItem(nullptr, 0, 0));
}

TEST(Inventory, MoveRemoveAndWeight) {
  gb::Inventory inv(3, 2, nullptr);
  gb::BackendItem* a = Thing("a", 1, 2, 2.5);
  gb::BackendItem* b = Thing("b", 1, 1, 10.0);
  inv.WeightLimit = 5;  // never stops anything
  ASSERT_TRUE(inv.AddItem(a, 0, 0));
  ASSERT_TRUE(inv.AddItem(b, 2, 1));
  EXPECT_EQ(inv.GetWeight(), 12.5);
  EXPECT_FALSE(inv.MoveItem(a, 2, 0));  // onto b
  EXPECT_EQ(Grid(inv), "#../#.#/");
  EXPECT_EQ(Slot(a), "(0,0)");
  EXPECT_TRUE(inv.MoveItem(a, 0, 0));   // unchanged slot
  EXPECT_TRUE(inv.AddItem(a, 1, 0));    // already inside: a move
  EXPECT_EQ(Grid(inv), ".#./.##/");
  EXPECT_EQ(inv.Stuff.size(), 2u);
  std::unique_ptr<gb::BackendItem> stranger(Thing("s"));
  EXPECT_FALSE(inv.MoveItem(stranger.get(), 0, 0));
  EXPECT_TRUE(inv.RemoveItem(a));
  EXPECT_EQ(Grid(inv), ".../..#/");
  EXPECT_EQ(inv.GetWeight(), 10.0);
  EXPECT_TRUE(inv.RemoveItem(a));  // not there: nothing changes, still true
  EXPECT_EQ(inv.GetWeight(), 10.0);
  delete a;
}

TEST(Inventory, QueriesByTypeAndClass) {
  gb::Character owner(gb::ItemClassCreature);
  owner.Inventory = std::make_unique<gb::Inventory>(4, 4, &owner);
  auto* sword = new gb::Weapon;
  sword->TypeItemId = "Sword";
  auto* potion = new gb::PowerUp;
  potion->TypeItemId = "Potion";
  potion->PowerUpSec["HITPOINTS"] = 25;
  potion->PowerUpSec["MANA"] = 0;
  auto* potion2 = new gb::PowerUp(*potion);
  auto* fake = Thing("Axe");  // named like a weapon but not of its class
  for (gb::BackendItem* i : {static_cast<gb::BackendItem*>(sword), static_cast<gb::BackendItem*>(potion),
                             static_cast<gb::BackendItem*>(potion2), fake})
    ASSERT_TRUE(owner.AddToInventory(i));
  EXPECT_EQ(owner.Inventory->FindItem("Potion"), potion);
  EXPECT_EQ(owner.Inventory->FindItem("None"), nullptr);
  EXPECT_EQ(owner.Inventory->CountItems("Potion"), 2);
  std::list<gb::BackendItem*> list = {fake};
  owner.Inventory->GetItemsOfClass(list, gb::ItemClassPowerUp);
  EXPECT_EQ(list, (std::list<gb::BackendItem*>{potion, potion2}));
  EXPECT_EQ(owner.CountPowerUpsFor("HITPOINTS"), 2);
  EXPECT_EQ(owner.CountPowerUpsFor("MANA"), 0);  // an entry of 0 carries nothing
  EXPECT_TRUE(potion->HasStat("MANA"));

  EXPECT_EQ(owner.GetCurrentWeapon(), nullptr);
  owner.CurrentWeaponId = "Sword";
  EXPECT_EQ(owner.GetCurrentWeapon(), sword);
  owner.CurrentWeaponId = "Axe";
  EXPECT_EQ(owner.GetCurrentWeapon(), nullptr);
  owner.CurrentWeaponId = "Potion";
  EXPECT_EQ(owner.GetCurrentWeapon(), nullptr);
  gb::Character bare(gb::ItemClassCreature);
  bare.CurrentWeaponId = "Sword";
  EXPECT_EQ(bare.GetCurrentWeapon(), nullptr);
}

TEST(Inventory, LoadRebuildsTheGridAndKeepsWhatCannotBePlaced) {
  Section s;
  s.AddInt("Width", 1);
  s.AddInt("Height", 1);
  s.AddInt("WeightLimit", 7);
  Section* stuff = s.AddSection("Stuff");
  auto add = [&](const char* key, int itemClass, int x, int y, bool withItem = true) {
    Section* entry = stuff->AddSection(key);
    entry->AddInt("ItemClass", itemClass);
    if (!withItem) return;
    Section* stored = entry->AddSection("BackendItem");
    Section* place = stored->AddSection("InventoryItem");
    place->AddInt("WidthInInventory", 1);
    place->AddInt("HeightInInventory", 1);
    place->AddInt("SlotX", x);
    place->AddInt("SlotY", y);
    place->AddDouble("Weight", 2.0);
    stored->AddSection("Item")->AddString("TypeItemId", key);
  };
  add("a", gb::ItemClassAddon, 3, 3);     // outside: moved to (0,0)
  add("b", gb::ItemClassHotArea, -1, 0);  // no room left: kept without a place
  add("c", 7, 0, 0);                      // invalid class: skipped
  add("d", gb::ItemClassAddon, 0, 0, false);  // no "BackendItem": skipped
  stuff->AddInt("e", 3);                  // not a sub-section
  gb::Inventory inv(5, 5, nullptr);
  inv.Load(&s);
  EXPECT_EQ(inv.Width, 1);
  EXPECT_EQ(inv.WeightLimit, 7);
  ASSERT_EQ(inv.Stuff.size(), 2u);
  EXPECT_EQ(Slot(inv.Stuff.front()), "(0,0)");
  EXPECT_EQ(inv.Stuff.back()->TypeItemId, "b");
  EXPECT_EQ(Slot(inv.Stuff.back()), "(-1,0)");
  EXPECT_EQ(inv.GetWeight(), 4.0);
  // Growing the grid finds the kept item a place.
  inv.Resize(2, 1);
  EXPECT_EQ(Slot(inv.Stuff.back()), "(1,0)");
  EXPECT_EQ(Grid(inv), "##/");
  // Removing the unplaced one never touches cells outside the grid.
  inv.Resize(1, 1);
  gb::BackendItem* b = inv.Stuff.back();
  EXPECT_EQ(Slot(b), "(1,0)");
  EXPECT_TRUE(inv.RemoveItem(b));
  EXPECT_EQ(Grid(inv), "#/");
  delete b;
}

// An item the grid could not place owns no cells: moving or removing it
// never frees or takes the cells of an item that is placed, and a save keeps
// it for the next load.
TEST(Inventory, AnUnplacedItemTouchesNoCellOfAnother) {
  Section s;
  s.AddInt("Width", 2);
  s.AddInt("Height", 1);
  Section* stuff = s.AddSection("Stuff");
  auto add = [&](const char* key, int w, int x) {
    Section* entry = stuff->AddSection(key);
    entry->AddInt("ItemClass", gb::ItemClassHotArea);
    Section* stored = entry->AddSection("BackendItem");
    Section* place = stored->AddSection("InventoryItem");
    place->AddInt("WidthInInventory", w);
    place->AddInt("HeightInInventory", 1);
    place->AddInt("SlotX", x);
    stored->AddSection("Item")->AddString("TypeItemId", key);
  };
  add("A", 1, 0);
  add("B", 2, -1);
  gb::Inventory inv(1, 1, nullptr);
  inv.Load(&s);
  ASSERT_EQ(inv.Stuff.size(), 2u);
  gb::BackendItem* b = inv.Stuff.back();
  ASSERT_EQ(Slot(b), "(-1,0)");
  EXPECT_EQ(Grid(inv), "#./");

  EXPECT_FALSE(inv.MoveItem(b, 0, 0));
  EXPECT_EQ(Slot(b), "(-1,0)");
  EXPECT_EQ(Grid(inv), "#./");

  Section saved;
  inv.Save(&saved);
  gb::Inventory reloaded(1, 1, nullptr);
  reloaded.Load(&saved);
  std::string names;
  for (const gb::BackendItem* item : reloaded.Stuff) names += item->TypeItemId + Slot(item);
  EXPECT_EQ(names, "A(0,0)B(-1,0)");

  EXPECT_TRUE(inv.RemoveItem(b));
  delete b;
  EXPECT_EQ(Grid(inv), "#./");
  std::unique_ptr<gb::BackendItem> c(Thing("C"));
  EXPECT_FALSE(inv.AddItem(c.get(), 0, 0));

  // A smaller grid leaves an item without a place in the same state.
  gb::Inventory shrunk(3, 1, nullptr);
  gb::BackendItem* keep = Thing("keep");
  gb::BackendItem* wide = Thing("wide", 2, 1);
  ASSERT_TRUE(shrunk.AddItem(keep, 0, 0));
  ASSERT_TRUE(shrunk.AddItem(wide, 1, 0));
  shrunk.Resize(2, 1);
  EXPECT_EQ(Slot(wide), "(1,0)");  // reaches beyond: set aside, no room
  EXPECT_EQ(Grid(shrunk), "#./");
  EXPECT_FALSE(shrunk.MoveItem(wide, 0, 0));
  EXPECT_TRUE(shrunk.RemoveItem(wide));
  delete wide;
  EXPECT_EQ(Grid(shrunk), "#./");
}

TEST(Inventory, BadSizesFromAFile) {
  Section s;
  s.AddInt("Width", -3);
  s.AddInt("Height", 4);
  s.AddSection("Stuff")->AddSection("0")->AddInt("ItemClass", 2);
  s.GetSection("Stuff")->GetSection("0")->AddSection("BackendItem");
  gb::Inventory inv(1, 1, nullptr);
  inv.Load(&s);
  EXPECT_EQ(inv.Stuff.size(), 1u);  // kept, with no place
  POINT p;
  EXPECT_FALSE(inv.FindFreePlace(1, 1, &p));

  Section huge;
  huge.AddInt("Width", 0x7FFFFFFF);
  huge.AddInt("Height", 0x7FFFFFFF);
  EXPECT_THROW(inv.Load(&huge), Exception);
  EXPECT_TRUE(inv.Stuff.empty());
}

// A grid with a side of 0 or less holds nothing, whatever the other side
// says: both sides become 0, so no search walks the other side's length.
TEST(Inventory, ASideOfZeroOrLessMakesAnEmptyGrid) {
  const int32_t sizes[][2] = {{0x7FFFFFFF, 0}, {0x7FFFFFFF, -1}, {-1, 0x7FFFFFFF}, {0, 5}, {-3, -3}};
  for (const auto& size : sizes) {
    gb::Inventory made(size[0], size[1], nullptr);
    gb::Inventory resized(2, 2, nullptr);
    resized.Resize(size[0], size[1]);
    for (const gb::Inventory* inv : {&made, &resized}) {
      EXPECT_EQ(inv->Width, 0) << size[0] << " x " << size[1];
      EXPECT_EQ(inv->Height, 0) << size[0] << " x " << size[1];
      EXPECT_FALSE(inv->FindFreePlace(1, 1, nullptr));
    }
  }
}

TEST(Inventory, SaveLoadOrderAndClones) {
  gb::Hero owner;
  owner.Inventory = std::make_unique<gb::Inventory>(12, 1, &owner);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(owner.AddToInventory(Thing(std::to_string(i))));
  Section s;
  owner.Inventory->Save(&s);
  EXPECT_EQ(s.GetSection("Stuff")->GetSection("10")->GetInt("ItemClass"), gb::ItemClassHotArea);
  gb::Inventory loaded(1, 1, nullptr);
  loaded.Load(&s);
  std::string order;
  for (const gb::BackendItem* item : loaded.Stuff) order += item->TypeItemId + " ";
  EXPECT_EQ(order, "0 1 10 11 2 3 4 5 6 7 8 9 ");
  EXPECT_EQ(loaded.Width, 12);
  EXPECT_EQ(Grid(loaded), "############/");

  gb::Hero copy(owner);
  ASSERT_NE(copy.Inventory, nullptr);
  EXPECT_EQ(copy.Inventory->GetOwner(), &copy);
  ASSERT_EQ(copy.Inventory->Stuff.size(), 12u);
  auto src = owner.Inventory->Stuff.begin();
  for (const gb::BackendItem* item : copy.Inventory->Stuff) {
    EXPECT_NE(item, *src);
    EXPECT_EQ(item->TypeItemId, (*src)->TypeItemId);
    EXPECT_EQ(Slot(item), Slot(*src));
    ++src;
  }
  EXPECT_EQ(copy.Inventory->GetWeight(), owner.Inventory->GetWeight());
}

// Grids of many shapes, filled with items stored inside, overlapping, beyond
// the grid and of no size, then used: every place the inventory gives is
// the one the rules work out for the grid as it stands.
TEST(Inventory, PlacesAreTheFirstFitOfTheGridAsItStands) {
  std::mt19937 random(20241);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // Wide grids take regions of more than 255 columns; tall ones, long columns.
  const int shapes[][2] = {{1, 1}, {1, 9}, {9, 1}, {3, 3}, {7, 5}, {12, 12}, {300, 3}, {2, 40}, {40, 2}};
  for (int round = 0; round < 72; ++round) {
    const int width = shapes[round % std::size(shapes)][0];
    const int height = shapes[round % std::size(shapes)][1];
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(width) + " x " + std::to_string(height));
    // A saved inventory; a third of the rounds pile up large regions.
    const bool piled = round % 3 == 0;
    Section saved;
    saved.AddInt("Width", width);
    saved.AddInt("Height", height);
    Section* stuff = saved.AddSection("Stuff");
    std::vector<Region> stored;
    const int count = pick(0, 24);
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<gb::BackendItem> item(Thing("t"));
      item->WidthInInventory = piled ? pick(width / 2, width) : pick(0, std::min(width, 4) + 1);
      item->HeightInInventory = piled ? pick(height / 2, height) : pick(0, std::min(height, 4) + 1);
      item->SlotX = pick(-2, width + 1);
      item->SlotY = pick(-2, height + 1);
      stored.push_back(RegionOf(item.get()));
      Section* entry = stuff->AddSection((i < 10 ? "0" : "") + std::to_string(i));
      entry->AddInt("ItemClass", gb::ItemClassHotArea);
      item->Save(entry->AddSection("BackendItem"));
    }
    gb::Inventory inv(1, 1, nullptr);
    inv.Load(&saved);
    const auto [slots, cells] = RebuildAsDescribed(stored, width, height);
    ASSERT_EQ(inv.Stuff.size(), slots.size());
    auto slot = slots.begin();
    for (const gb::BackendItem* item : inv.Stuff) {
      EXPECT_EQ(item->SlotX, slot->x);
      EXPECT_EQ(item->SlotY, slot->y);
      ++slot;
    }
    EXPECT_EQ(CellsOf(inv), cells);
    // A clone rebuilds from the slots as they are now.
    std::vector<Region> now;
    for (const gb::BackendItem* item : inv.Stuff) now.push_back(RegionOf(item));
    gb::Inventory clone(inv, nullptr);
    EXPECT_EQ(CellsOf(clone), RebuildAsDescribed(now, width, height).second);

    // Then items come, go and move; every search matches the rules.
    std::vector<std::unique_ptr<gb::BackendItem>> out;
    for (int step = 0; step < 40; ++step) {
      const int w = pick(0, std::min(width, 5)), h = pick(0, std::min(height, 5));
      POINT want{-1, -1}, got{-1, -1};
      const bool fits = FirstFitAsDescribed(CellsOf(inv), inv.Width, inv.Height, w, h, &want);
      switch (pick(0, 5)) {
        case 0: case 1: case 2: {
          // As a backend item adds to its own inventory.
          gb::BackendItem* item = Thing("n", w, h);
          const bool added = inv.FindFreePlace(w, h, &got) && inv.AddItem(item, got.x, got.y);
          ASSERT_EQ(added, fits) << "step " << step;
          if (!added) {
            delete item;
            break;
          }
          EXPECT_EQ(item->SlotX, want.x) << "step " << step;
          EXPECT_EQ(item->SlotY, want.y) << "step " << step;
          break;
        }
        case 3:
          if (!inv.Stuff.empty()) {
            auto it = inv.Stuff.begin();
            std::advance(it, pick(0, static_cast<int>(inv.Stuff.size()) - 1));
            gb::BackendItem* item = *it;
            EXPECT_TRUE(inv.RemoveItem(item));
            out.emplace_back(item);
          }
          break;
        case 4:
          if (!inv.Stuff.empty())
            inv.MoveItem(inv.Stuff.front(), pick(0, inv.Width), pick(0, inv.Height));
          break;
        default:
          ASSERT_EQ(inv.FindFreePlace(w, h, &got), fits) << "step " << step;
          if (fits) EXPECT_EQ(std::make_pair(got.x, got.y), std::make_pair(want.x, want.y)) << "step " << step;
          break;
      }
    }
  }
}
