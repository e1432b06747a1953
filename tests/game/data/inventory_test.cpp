#include <gtest/gtest.h>

#include <memory>
#include <string>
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
