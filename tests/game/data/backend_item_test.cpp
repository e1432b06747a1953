/*
 * Checks the game's item data: items are built by class number, filled, cloned, saved to Section
 * trees and loaded back, then asked for stats, motions, sounds and inventory contents. Several
 * tests start from Fill, so a part lost on the way shows as a missing value. Saved trees are
 * compared as Dump text, which needs no comparison of the items themselves. The last tests take
 * the parts alone: power-up entries, animation tables, AI settings and clamped stats.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "AIData.h"
#include "Addon.h"
#include "AnimSystem.h"
#include "BackendItem.h"
#include "Creature.h"
#include "Hero.h"
#include "HotArea.h"
#include "IOArchive.h"
#include "Missile.h"
#include "MsgItem.h"
#include "PowerUp.h"
#include "Section.h"
#include "Weapon.h"
#include "section_dump.h"

namespace {

// An item with something in every part.
void Fill(gb::BackendItem& item) {
  item.TypeItemId = "Goblin";
  item.TypeTitle = "A goblin";
  item.TypeDesc = "Small and mean";
  item.Components = {"Goblin01", "Goblin02", "Enemy", "Loot", "Zz"};
  item.NotifyRange = 250.0;
  item.Enabled = false;
  item.UseBBox = true;
  item.MinX = -1.5f;
  item.MaxY = 2.25f;
  item.OffZ = 0.1f;
  item.SpellCastHeightOff = 30.0;
  item.SpellCastDistOff = 5.0;
  item.StartSpinRot = 90.0;
  item.Weight = 3.5;
  item.WidthInInventory = 2;
  item.HeightInInventory = 3;
  item.SlotX = 1;
  item.SlotY = 4;
  auto stat = std::make_unique<gb::Stat>("HITPOINTS");
  stat->BaseValue = 100;
  stat->CurValue = 40;
  item.Stats["HITPOINTS"] = std::move(stat);
  auto trigger = std::make_unique<gb::Trigger>("OnDeath", &item);
  trigger->ActivationCondition.MessageCode = MSG_KILLED;
  item.Triggers["OnDeath"] = std::move(trigger);
  // The inventory keeps this pointer as its owner, and GetOwner hands it back, so it has to name
  // the item that holds the inventory.
  item.Inventory = std::make_unique<gb::Inventory>(3, 3, &item);
  auto* potion = new gb::PowerUp;
  potion->TypeItemId = "Potion";
  potion->PowerUpSec["MANA"] = 30;
  // A failed ASSERT returns from Fill only, and the calling test runs on with an item that has no
  // animations.
  ASSERT_TRUE(item.AddToInventory(potion));
  item.Animations = std::make_unique<gb::AnimSystem>(&item);
  // Motions are filed by motion type, then by weapon. The default name makes this walk list the
  // fallback for weapons without their own, while the scream below belongs to Sword alone.
  item.Animations->Motions[gb::MT_WALK][gb::DefaultWeaponName] = {"walk1", "walk2"};
  item.Animations->Sounds[gb::MT_DIE]["Sword"] = {"scream"};
}

}  // namespace

TEST(BackendItem, FactoriesByItemClass) {
  // The position in this table is the class number handed to CreateBackendItem, so its order must
  // follow the numbering: 0 makes a Weapon, 6 a Missile.
  const std::type_info* types[] = {&typeid(gb::Weapon), &typeid(gb::PowerUp), &typeid(gb::Addon),
                                   &typeid(gb::HotArea), &typeid(gb::Creature), &typeid(gb::Hero),
                                   &typeid(gb::Missile)};
  for (int c = 0; c < 7; ++c) {
    std::unique_ptr<gb::BackendItem> item(gb::CreateBackendItem(c));
    ASSERT_NE(item, nullptr) << c;
    const gb::BackendItem& made = *item;
    EXPECT_EQ(typeid(made), *types[c]);
    EXPECT_EQ(item->ItemClass, c);
    item->TypeItemId = "proto" + std::to_string(c);
    std::unique_ptr<gb::BackendItem> clone(gb::CloneBackendItem(item.get()));
    ASSERT_NE(clone, nullptr) << c;
    const gb::BackendItem& copied = *clone;
    EXPECT_EQ(typeid(copied), *types[c]);
    EXPECT_EQ(clone->TypeItemId, item->TypeItemId);
  }
  EXPECT_EQ(gb::CreateBackendItem(7), nullptr);
  EXPECT_EQ(gb::CreateBackendItem(-1), nullptr);
  EXPECT_EQ(gb::CloneBackendItem(nullptr), nullptr);
  gb::BackendItem odd(7);
  EXPECT_EQ(gb::CloneBackendItem(&odd), nullptr);
  gb::BackendItem bare(gb::ItemClassWeapon);  // claims a class it is not
  // ItemClass alone does not decide the clone: the object's real type has to agree with it, or the
  // result is null.
  EXPECT_EQ(gb::CloneBackendItem(&bare), nullptr);
}

TEST(BackendItem, ResetValuesAndAnItemOnlySection) {
  gb::HotArea fresh;
  EXPECT_EQ(fresh.NotifyRange, -1.0);
  EXPECT_TRUE(fresh.Enabled);
  EXPECT_EQ(fresh.WidthInInventory, 1);
  Section s;
  s.AddSection("Item")->AddString("TypeItemId", "Rock");
  gb::HotArea loaded;
  Fill(loaded);
  loaded.Load(&s);
  EXPECT_EQ(loaded.TypeItemId, "Rock");
  EXPECT_FALSE(loaded.Enabled);  // starts hidden
  // The key is missing, so it reads 0: neither the -1 of a fresh item nor the 250 from Fill.
  EXPECT_EQ(loaded.NotifyRange, 0.0);
  // Inventory, animations and components are dropped when their sub-sections are absent, unlike
  // the stats and triggers checked below.
  EXPECT_EQ(loaded.Inventory, nullptr);
  EXPECT_EQ(loaded.Animations, nullptr);
  EXPECT_TRUE(loaded.Components.empty());
  EXPECT_FALSE(loaded.UseBBox);
  // Parts without their sub-section are left as they were.
  EXPECT_EQ(loaded.GetStatValue("HITPOINTS"), 40);
  EXPECT_EQ(loaded.Triggers.size(), 1u);
}

TEST(BackendItem, ComponentsSkipEmptyNames) {
  Section s;
  Section* c = s.AddSection("Components");
  c->AddString("a", "Chest");
  c->AddString("b", "");
  c->AddInt("c", 5);
  gb::Addon item;
  item.Load(&s);
  EXPECT_EQ(item.Components, std::set<std::string>{"Chest"});
  EXPECT_TRUE(item.HasComponent("Chest"));
  EXPECT_FALSE(item.HasComponent("chest"));
  Section out;
  item.Save(&out);
  EXPECT_EQ(Dump(*out.GetSection("Components")), "[0]s:Chest\n");
  EXPECT_NE(out.GetSection("BBox"), nullptr);  // always written
}

TEST(BackendItem, RoundTripsThroughBothArchiveForms) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    gb::Creature item;
    Fill(item);
    const std::string path =
        ::testing::TempDir() + "item_" + std::to_string(::getpid()) + (packed ? ".bin" : ".txt");
    {
      // The inner scope destroys the writing archive before the same path is opened for reading.
      std::unique_ptr<FileIOArchive> a(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
      item.Save(a->root->AddSection("Item"));
      a->Write();
    }
    std::unique_ptr<FileIOArchive> b(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
    b->Read();
    // Read has already built the tree, so the file can go now, and a later failed check leaves
    // nothing behind.
    std::remove(path.c_str());
    gb::Creature loaded;
    loaded.Load(b->root->GetSection("Item"));
    Section again, original;
    loaded.Save(&again);
    item.Save(&original);
    EXPECT_EQ(Dump(again), Dump(original));
    EXPECT_EQ(loaded.Components, item.Components);
    EXPECT_FALSE(loaded.Enabled);
    EXPECT_TRUE(loaded.UseBBox);
    EXPECT_EQ(loaded.MinX, -1.5f);
    if (packed) {
      EXPECT_EQ(loaded.OffZ, 0.1f);
    } else {
      EXPECT_NEAR(loaded.OffZ, 0.1f, 1e-6);  // six decimals in the text form
    }
  }
}

TEST(BackendItem, CloneIsDeepAndLeavesRuntimeStateBehind) {
  gb::Creature item;
  Fill(item);
  item.Immortal = true;
  MsgItem object(nullptr);
  item.GameObject = &object;
  std::unique_ptr<gb::BackendItem> clone(gb::CloneBackendItem(&item));
  ASSERT_NE(clone, nullptr);
  // Immortal and GameObject stay at their defaults in the clone, so it is not tied to the
  // original's MsgItem.
  EXPECT_FALSE(clone->Immortal);
  EXPECT_EQ(clone->GameObject, nullptr);
  EXPECT_FALSE(clone->Enabled);
  EXPECT_EQ(clone->SlotY, 4);
  EXPECT_EQ(clone->StartSpinRot, 90.0);
  // Different addresses with equal values show a deep copy; a shared Stat would let a change to
  // one item reach the other.
  EXPECT_NE(clone->GetStat("HITPOINTS"), item.GetStat("HITPOINTS"));
  EXPECT_EQ(clone->GetStatValue("HITPOINTS"), 40);
  EXPECT_NE(clone->Triggers["OnDeath"].get(), item.Triggers["OnDeath"].get());
  ASSERT_NE(clone->Inventory, nullptr);
  EXPECT_NE(clone->Inventory->Stuff.front(), item.Inventory->Stuff.front());
  // The copied parts must name the clone as owner, since a pointer to the source would dangle once
  // the source is destroyed.
  EXPECT_EQ(clone->Inventory->GetOwner(), clone.get());
  EXPECT_EQ(static_cast<gb::PowerUp*>(clone->Inventory->Stuff.front())->GetStatValue("MANA"), 30);
  ASSERT_NE(clone->Animations, nullptr);
  EXPECT_EQ(clone->Animations->GetOwner(), clone.get());
  EXPECT_EQ(clone->GetSoundName("Sword", gb::MT_DIE), "scream");
}

TEST(BackendItem, MotionAndSoundNames) {
  gb::Hero item;
  EXPECT_EQ(item.GetMotionName("Sword", gb::MT_WALK), "");
  std::int32_t type = -1;
  EXPECT_FALSE(item.FindMotionType("walk1", &type));
  Fill(item);
  item.Animations->Motions[gb::MT_ATTACK]["Sword"] = {"slash"};
  item.Animations->Motions[gb::MT_ATTACK]["Axe"] = {};
  EXPECT_EQ(item.GetMotionName("Sword", gb::MT_ATTACK), "slash");
  EXPECT_EQ(item.GetMotionName("Axe", gb::MT_ATTACK), "");  // empty list, no default for ATTACK
  std::set<std::string> seen;
  // Sword has no walk list, so a name is drawn from the default weapon's two. With even odds, 200
  // draws would miss one of them with a chance of about 1 in 2 to the power 199.
  for (int i = 0; i < 200; ++i) seen.insert(item.GetMotionName("Sword", gb::MT_WALK));  // falls back
  EXPECT_EQ(seen, (std::set<std::string>{"walk1", "walk2"}));
  EXPECT_EQ(item.GetSoundName("Bow", gb::MT_DIE), "");
  EXPECT_TRUE(item.FindMotionType("slash", &type));
  EXPECT_EQ(type, gb::MT_ATTACK);
  EXPECT_TRUE(item.FindMotionType("walk2", &type));
  EXPECT_EQ(type, gb::MT_WALK);
  EXPECT_FALSE(item.FindMotionType("", &type));
  EXPECT_FALSE(item.FindMotionType("scream", &type));  // sounds are not motions
}

TEST(BackendItem, ItemsInAnInventoryRemoveAndPowerUps) {
  gb::Hero owner;
  owner.Inventory = std::make_unique<gb::Inventory>(2, 2, &owner);
  auto* potion = new gb::PowerUp;
  potion->PowerUpSec["HITPOINTS"] = 25;
  ASSERT_TRUE(owner.AddToInventory(potion));
  EXPECT_EQ(owner.CountPowerUpsFor("HITPOINTS"), 1);
  gb::PowerUp stranger;
  // True does not prove that the item was there: the stranger was never added, and the count stays
  // at 1.
  EXPECT_TRUE(owner.RemoveFromInventory(&stranger));
  EXPECT_EQ(owner.Inventory->Stuff.size(), 1u);
  EXPECT_TRUE(owner.RemoveFromInventory(potion));
  EXPECT_EQ(owner.CountPowerUpsFor("HITPOINTS"), 0);
  delete potion;
  gb::Hero none;
  EXPECT_EQ(none.CountPowerUpsFor("HITPOINTS"), 0);
}

TEST(BackendItemPowerUp, LoadKeepsOtherEntriesAndSaveWritesTheMap) {
  gb::PowerUp p;
  // Load merges into the map instead of clearing it, so this entry survives while the two loaded
  // keys are added.
  p.PowerUpSec["OXYGEN"] = 5;
  Section s;
  Section* sec = s.AddSection("PowerUpSec");
  sec->AddInt("HITPOINTS", 25);
  // A value of the wrong type still creates the key, with 0 as its amount.
  sec->AddString("MANA", "x");
  p.Load(&s);
  EXPECT_EQ(p.GetStatValue("HITPOINTS"), 25);
  EXPECT_TRUE(p.HasStat("MANA"));
  EXPECT_EQ(p.GetStatValue("MANA"), 0);
  EXPECT_EQ(p.GetStatValue("OXYGEN"), 5);
  EXPECT_FALSE(p.HasStat("NONE"));
  Section out;
  p.Save(&out);
  EXPECT_EQ(Dump(*out.GetSection("PowerUpSec")), "[HITPOINTS]i:25\n[MANA]i:0\n[OXYGEN]i:5\n");
}

TEST(BackendItemAnimSystem, TablesLoadSaveAndCopy) {
  Section s;
  Section* motions = s.AddSection("Motions");
  Section* walk = motions->AddSection("1")->AddSection("DEFAULT WEAPON");
  // Eleven names are enough to show that keys sort as text: 10 comes between 1 and 2, so m10 is
  // read third.
  for (int i = 0; i < 11; ++i) walk->AddString(std::to_string(i), "m" + std::to_string(i));
  walk->AddInt("x", 1);  // not a string: an empty name
  // Keys 5 and 05 both parse to motion 5, and the later in key order replaces the Sword list of
  // the earlier. The key junk parses to 0, so Axe ends up under motion 0.
  motions->AddSection("5")->AddSection("Sword")->AddString("0", "first");
  motions->AddSection("05")->AddSection("Sword")->AddString("0", "second");
  motions->AddSection("junk")->AddSection("Axe")->AddString("0", "zero");
  motions->AddInt("7", 3);  // not a sub-section: skipped
  gb::AnimSystem anim(nullptr);
  anim.Load(&s);
  std::list<std::string> names;
  anim.GetMotions(1, "DEFAULT WEAPON", names);
  EXPECT_EQ(names, (std::list<std::string>{"m0", "m1", "m10", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", ""}));
  names.clear();
  anim.GetMotions(5, "Sword", names);
  EXPECT_EQ(names, std::list<std::string>{"first"});  // "5" comes after "05" in key order
  // A lookup with no match leaves the caller's list as it was, so old content has to be cleared by
  // the caller.
  names = {"kept"};
  anim.GetMotions(5, "Bow", names);
  anim.GetMotions(9, "Sword", names);
  EXPECT_EQ(names, std::list<std::string>{"kept"});
  names.clear();
  anim.GetWeaponNames(0, names);
  EXPECT_EQ(names, std::list<std::string>{"Axe"});
  EXPECT_EQ(anim.Motions.count(7), 0u);

  Section out;
  // Save numbers a list by position, so m10, third in the list, gets key 2 and m9 gets key 10. The
  // next load reads 0, 1, 10, 11, 2 and so on, which puts m9 and the empty name right after m1.
  anim.Save(&out);
  gb::AnimSystem back(nullptr);
  back.Load(&out);
  // Lists of eleven or more come back in their keys' order.
  EXPECT_EQ(back.Motions[1]["DEFAULT WEAPON"],
            (std::list<std::string>{"m0", "m1", "m9", "", "m10", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}));
  back.Motions.erase(1);
  anim.Motions.erase(1);
  EXPECT_EQ(back.Motions, anim.Motions);
  EXPECT_TRUE(back.Sounds.empty());
  gb::AnimSystem copy(back, nullptr);
  EXPECT_EQ(copy.Motions, back.Motions);
  EXPECT_EQ(std::string(gb::MotionTypeNames[0]), "IDLE");
  EXPECT_EQ(std::string(gb::MotionTypeNames[17]), "SWIM BODY");
  EXPECT_EQ(std::string(gb::MotionTypeNames[gb::MT_STRIFE_LEFT]), "STRIFE LEFT");
}

TEST(BackendItemAIData, LoadSaveAndMissingKeys) {
  // The stored form: ten keys, each with its own type and a value no other
  // key holds, so a field read from or written to a wrong key shows.
  Section stored;
  stored.AddBool("GroupMode", false);
  stored.AddBool("GuardianMode", true);
  stored.AddDouble("HearRange", 100);
  stored.AddDouble("ViewRange", 500);
  stored.AddDouble("AngleOfView", 60);
  stored.AddDouble("AnglePivot", 10);
  stored.AddDouble("AngleRange", 45);
  stored.AddDouble("AngleSpeed", 1.5);
  stored.AddInt("Behaviour", 2);
  stored.AddDouble("TurnSpeed", 3);

  gb::AIData back;
  back.GroupMode = true;  // a load starts from a reset
  back.Load(&stored);
  EXPECT_FALSE(back.GroupMode);
  EXPECT_TRUE(back.GuardianMode);
  EXPECT_EQ(back.HearRange, 100);
  EXPECT_EQ(back.ViewRange, 500);
  EXPECT_EQ(back.AngleOfView, 60);
  EXPECT_EQ(back.AnglePivot, 10);
  EXPECT_EQ(back.AngleRange, 45);
  EXPECT_EQ(back.AngleSpeed, 1.5);
  EXPECT_EQ(back.Behaviour, 2);
  EXPECT_EQ(back.TurnSpeed, 3);

  gb::AIData copy;
  copy = back;
  Section saved;
  copy.Save(&saved);
  EXPECT_EQ(Dump(saved), Dump(stored));

  Section only;
  only.AddDouble("ViewRange", 100);
  back.Load(&only);
  EXPECT_EQ(back.ViewRange, 100);
  EXPECT_EQ(back.HearRange, 0);
  EXPECT_EQ(back.AngleOfView, 0);
  EXPECT_FALSE(back.GuardianMode);
}

TEST(BackendItemStat, ChangesClampLoadingDoesNot) {
  gb::Stat s("X");
  EXPECT_EQ(s.CurValue, 0);
  EXPECT_EQ(s.BaseValue, 1);
  // Results are held between 0 and BaseValue: 0 + 5 is cut to 1, then 1 - 5 is raised to 0.
  EXPECT_EQ(s.Change(5), 1);
  EXPECT_EQ(s.Change(-5), 0);
  // With a negative base the two limits cross, and the lower one wins, so the value is 0.
  s.BaseValue = -3;
  s.SetValue(2);
  EXPECT_EQ(s.CurValue, 0);
  Section sec;
  sec.AddInt("BaseValue", 10);
  sec.AddInt("CurValue", 15);
  s.Load(&sec);
  EXPECT_EQ(s.CurValue, 15);
  // Load keeps 15 above the base of 10; even a change by 0 then applies the limit.
  s.Change(0);
  EXPECT_EQ(s.CurValue, 10);

  gb::StatItem items;
  Section st;
  st.AddSection("MANA")->AddInt("BaseValue", 3);
  st.GetSection("MANA")->AddInt("CurValue", 1);
  st.AddSection("HITPOINTS");
  st.AddInt("NotAStat", 1);
  items.Load(&st);
  Section::KeyList order;
  Section out;
  items.Save(&out);
  out.GetKeyNames(order);
  EXPECT_EQ(order, (Section::KeyList{"HITPOINTS", "MANA"}));
  EXPECT_NEAR(items.GetStatPercent("MANA"), 33.333333, 1e-5);
  EXPECT_EQ(items.GetStatPercent("HITPOINTS"), 0.0);  // base 0
  EXPECT_EQ(items.GetStatPercent("NONE"), 0.0);
  items.ChangeStat("NONE", 5);
  EXPECT_EQ(items.GetStat("NONE"), nullptr);
  items.RestoreStat("MANA");
  EXPECT_EQ(items.GetStatValue("MANA"), 3);
}
