/*
 * Checks the weapons, missiles, creatures and heroes that build on the item data: damage rolls,
 * field round trips through Section trees, weapon selection and the use of potions. Roll tests fix
 * the seed and compare the lowest and highest result of many draws. Save and load tests write one
 * object, read it into a fresh one and often clone it as well, looking for parts that are shared
 * instead of copied. A key missing on load reads as zero or false, which can differ from the value
 * a constructor or Reset gives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Creature.h"
#include "Exception.h"
#include "GameMath.h"
#include "Hero.h"
#include "Message.h"
#include "Missile.h"
#include "PowerUp.h"
#include "Section.h"
#include "Weapon.h"

namespace {

// The first draw comes before srand because the generator seeds itself on its first use, which
// would otherwise undo the fixed seed.
void FixSeed(unsigned seed) {
  RandomInt(0, 0);
  std::srand(seed);
}

// The range a weapon or missile's rolls cover in many draws.
template <class T>
std::pair<int, int> RollRange(const T& item, int draws = 2000) {
  int lo = 1 << 30, hi = -(1 << 30);
  for (int i = 0; i < draws; ++i) {
    const int v = item.RollDamage();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// The id carries the amount, so a potion made with 30 can be found later as Potion30. The raw
// pointer is the caller's until an inventory accepts it.
gb::PowerUp* Potion(const std::string& stat, int amount) {
  auto* p = new gb::PowerUp;
  p->TypeItemId = "Potion" + std::to_string(amount);
  p->PowerUpSec[stat] = amount;
  return p;
}

}  // namespace

TEST(CharacterWeapon, DamageRollsFollowActionAndDice) {
  FixSeed(5);
  gb::Weapon w;
  EXPECT_EQ(RollRange(w), std::make_pair(1, 1));  // defaults: one die of one face
  w.WeaponDicesNum = 2;
  w.WeaponFacesNum = 6;
  // Two dice give 2 or 12 once in 36 rolls each, so 2000 draws bring about 55 of either end.
  EXPECT_EQ(RollRange(w), std::make_pair(2, 12));
  w.WeaponAction = 1;  // launches a missile: no damage of its own
  EXPECT_EQ(RollRange(w, 50), std::make_pair(0, 0));
  w.WeaponAction = 2;
  EXPECT_EQ(RollRange(w, 50), std::make_pair(0, 0));

  Section threeOnes;
  threeOnes.AddInt("WeaponDicesNum", 3);
  threeOnes.AddInt("WeaponFacesNum", 1);
  // This load also ends the action 2 set above: the key is missing, so damage is rolled again, and
  // three dice of one face always give 3.
  w.Load(&threeOnes);
  EXPECT_EQ(RollRange(w, 50), std::make_pair(3, 3));
  Section noDice;
  // An empty section leaves 0 dice and a damage of 0, unlike a new weapon with its one die of one
  // face.
  w.Load(&noDice);
  EXPECT_EQ(w.WeaponDicesNum, 0);
  EXPECT_EQ(RollRange(w, 50), std::make_pair(0, 0));

  gb::Missile m;
  EXPECT_EQ(RollRange(m, 50), std::make_pair(1, 1));
  m.MissileDicesNum = 1;
  m.MissileFacesNum = 4;
  EXPECT_EQ(RollRange(m), std::make_pair(1, 4));
  m.Load(&noDice);
  EXPECT_EQ(RollRange(m, 50), std::make_pair(0, 0));
}

TEST(CharacterWeapon, SaveLoadCopyAndReset) {
  gb::Weapon w;
  w.TypeItemId = "Bow";
  w.WeaponDistance = 12.5;
  w.WeaponDelay = 1.5;
  w.WeaponAttackDuration = 0.75;
  w.WeaponUseAnimDuration = true;
  w.DuringSpellName = "Glow";
  w.AfterSpellName = "Spark";
  w.WeaponDicesNum = 4;
  w.WeaponFacesNum = 8;
  w.WeaponDamageRange = 3.0;
  w.IconFile = "bow.bmp";
  w.WeaponAction = 1;
  w.WeaponMissileType = "Arrow";
  w.ManaUsed = 7;
  w.WeaponEvent.MessageCode = MSG_DAMAGES;
  w.WeaponEvent.GroupName = "OWNER";
  w.WeaponEvent.MessageData = std::make_unique<IntMsgData>(9);

  Section s;
  w.Save(&s);
  // The square is derived and left out of the section; Load works it out again, here 12.5 * 12.5 =
  // 156.25.
  EXPECT_FALSE(s.HasKey("WeaponDistanceSquared"));
  EXPECT_EQ(s.GetDouble("WeaponDistance"), 12.5);
  // A section takes each key once, so an object has to be saved into a fresh one.
  EXPECT_THROW(w.Save(&s), EKeySectionExist);

  gb::Weapon back;
  back.Load(&s);
  EXPECT_EQ(back.TypeItemId, "Bow");
  EXPECT_EQ(back.WeaponDistanceSquared, 156.25);
  EXPECT_EQ(back.WeaponDelay, 1.5);
  EXPECT_EQ(back.WeaponAttackDuration, 0.75);
  EXPECT_TRUE(back.WeaponUseAnimDuration);
  EXPECT_EQ(back.GetDuringSpellName(), "Glow");
  EXPECT_EQ(back.GetAfterSpellName(), "Spark");
  EXPECT_EQ(back.WeaponDicesNum, 4);
  EXPECT_EQ(back.WeaponFacesNum, 8);
  EXPECT_EQ(back.WeaponDamageRange, 3.0);
  EXPECT_EQ(back.GetIconFile(), "bow.bmp");
  EXPECT_EQ(back.WeaponAction, 1);
  EXPECT_EQ(back.GetMissileType(), "Arrow");
  EXPECT_EQ(back.ManaUsed, 7);
  EXPECT_EQ(back.WeaponEvent.MessageCode, MSG_DAMAGES);
  EXPECT_EQ(back.WeaponEvent.GroupName, "OWNER");
  // The stored data has to come back as the same message class; this check also makes the
  // static_cast below valid.
  ASSERT_NE(dynamic_cast<IntMsgData*>(back.WeaponEvent.MessageData.get()), nullptr);
  EXPECT_EQ(static_cast<IntMsgData*>(back.WeaponEvent.MessageData.get())->Value, 9);

  std::unique_ptr<gb::BackendItem> copy(gb::CloneBackendItem(&w));
  auto* cw = dynamic_cast<gb::Weapon*>(copy.get());
  ASSERT_NE(cw, nullptr);
  EXPECT_EQ(cw->WeaponDistanceSquared, 156.25);
  EXPECT_EQ(cw->ManaUsed, 7);
  ASSERT_NE(cw->WeaponEvent.MessageData, nullptr);
  EXPECT_NE(cw->WeaponEvent.MessageData.get(), w.WeaponEvent.MessageData.get());

  w.Reset();
  EXPECT_EQ(w.WeaponDicesNum, 1);
  EXPECT_EQ(w.WeaponFacesNum, 1);
  EXPECT_EQ(w.WeaponDistanceSquared, 0.0);
  EXPECT_EQ(w.WeaponMissileType, "");
  EXPECT_EQ(w.WeaponEvent.MessageCode, 0);
  EXPECT_EQ(w.WeaponEvent.MessageData, nullptr);
  EXPECT_EQ(w.TypeItemId, "Bow");  // the item part is not the weapon's reset
}

TEST(CharacterMissile, FlightFieldsSurviveSaveAndLoad) {
  gb::Missile m;
  m.MissileDicesNum = 2;
  m.MissileFacesNum = 3;
  m.MissileSizeX = 0.1f;
  m.MissileSizeY = 0.2f;
  // A third has no exact float or decimal form. The fields are stored as doubles, which hold each
  // float exactly, so the checks below can ask for equality instead of nearness.
  m.MissileSizeZ = 1.0f / 3.0f;
  m.MissileMaxDistance = 500.0;
  m.MissileSpeed = 8.0;
  m.MissileFlyEffect = "Trail";
  m.MissileBurstEffect = "Boom";
  m.MissileStartLocationX = -7.25f;
  m.MissileStartLocationY = 1e-3f;
  m.MissileStartLocationZ = 3.0f;
  m.MissileCurSpeedVecX = 0.5f;
  m.MissileCurSpeedVecY = -0.5f;
  m.MissileCurSpeedVecZ = 123456.7f;
  Section s;
  m.Save(&s);
  EXPECT_EQ(s.FindValue("MissileSizeZ")->type, Section::TypeDouble);
  gb::Missile back;
  back.Load(&s);
  EXPECT_EQ(back.MissileDicesNum, 2);
  EXPECT_EQ(back.MissileFacesNum, 3);
  EXPECT_EQ(back.MissileSizeX, 0.1f);
  EXPECT_EQ(back.MissileSizeY, 0.2f);
  EXPECT_EQ(back.MissileSizeZ, 1.0f / 3.0f);
  EXPECT_EQ(back.MissileMaxDistance, 500.0);
  EXPECT_EQ(back.MissileSpeed, 8.0);
  EXPECT_EQ(back.GetFlyEffect(), "Trail");
  EXPECT_EQ(back.GetBurstEffect(), "Boom");
  EXPECT_EQ(back.MissileStartLocationX, -7.25f);
  EXPECT_EQ(back.MissileStartLocationY, 1e-3f);
  EXPECT_EQ(back.MissileStartLocationZ, 3.0f);
  EXPECT_EQ(back.MissileCurSpeedVecX, 0.5f);
  EXPECT_EQ(back.MissileCurSpeedVecY, -0.5f);
  EXPECT_EQ(back.MissileCurSpeedVecZ, 123456.7f);
  std::unique_ptr<gb::BackendItem> copy(gb::CloneBackendItem(&back));
  auto* cm = dynamic_cast<gb::Missile*>(copy.get());
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->MissileCurSpeedVecZ, 123456.7f);
  EXPECT_EQ(cm->GetBurstEffect(), "Boom");
}

TEST(Character, ResetLoadAndWhoControls) {
  gb::Creature c;
  EXPECT_TRUE(c.ControledByAI);
  EXPECT_EQ(c.GetSpeed(), 0.0f);
  ASSERT_NE(c.BaseWeapon, nullptr);

  Section empty;
  c.Load(&empty);
  EXPECT_FALSE(c.ControledByAI);  // a missing key reads false
  EXPECT_EQ(c.GetSpeed(), 0.0f);

  Section s;
  s.AddInt("ControledByAI", 1);
  s.AddDouble("WalkSpeed", 2.5);
  s.AddDouble("RunSpeed", 6.0);
  s.AddInt("UseBaseAttack", 1);
  s.AddString("CurrentWeaponId", "Sword");
  Section* weapon = s.AddSection("BaseWeapon");
  weapon->AddInt("WeaponDicesNum", 2);
  weapon->AddInt("WeaponFacesNum", 4);
  s.AddSection("AIData")->AddDouble("ViewRange", 40.0);
  c.Load(&s);
  EXPECT_TRUE(c.ControledByAI);
  EXPECT_EQ(c.WalkSpeed, 2.5);
  // The current speed is taken from WalkSpeed by the load; RunSpeed has no part in it.
  EXPECT_EQ(c.GetSpeed(), 2.5f);
  EXPECT_EQ(c.RunSpeed, 6.0);
  EXPECT_TRUE(c.UseBaseAttack);
  EXPECT_EQ(c.GetCurrentWeaponId(), "Sword");
  EXPECT_EQ(c.BaseWeapon->WeaponFacesNum, 4);
  EXPECT_EQ(c.AIData.ViewRange, 40.0);

  std::unique_ptr<gb::BackendItem> clone(gb::CloneBackendItem(&c));
  auto* cc = dynamic_cast<gb::Creature*>(clone.get());
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->GetSpeed(), 2.5f);
  EXPECT_EQ(cc->GetMesh(), nullptr);
  EXPECT_TRUE(cc->ControledByAI);
  EXPECT_EQ(cc->AIData.ViewRange, 40.0);
  ASSERT_NE(cc->BaseWeapon, nullptr);
  EXPECT_NE(cc->BaseWeapon.get(), c.BaseWeapon.get());
  EXPECT_EQ(cc->BaseWeapon->WeaponDicesNum, 2);

  c.SetCurrentWeaponId("Axe");
  EXPECT_FALSE(c.UseBaseAttack);
  c.Reset();
  EXPECT_TRUE(c.ControledByAI);
  EXPECT_EQ(c.GetSpeed(), 0.0f);
  // Reset reaches into the base weapon too: its four faces go back to 1.
  EXPECT_EQ(c.BaseWeapon->WeaponFacesNum, 1);
  EXPECT_EQ(c.AIData.ViewRange, 40.0);  // not the reset's business

  // A round trip through a saved section.
  Section saved;
  // Saving the clone and not c, which has been reset, tests the copied values as well.
  cc->Save(&saved);
  gb::Creature back;
  back.Load(&saved);
  EXPECT_TRUE(back.ControledByAI);
  EXPECT_EQ(back.RunSpeed, 6.0);
  EXPECT_EQ(back.BaseWeapon->WeaponDicesNum, 2);
  EXPECT_EQ(back.AIData.ViewRange, 40.0);
  EXPECT_THROW(cc->Save(&saved), EKeySectionExist);
}

TEST(CharacterHero, CopiesAreNeverAIControlledLoadsMayBe) {
  gb::Hero h;
  EXPECT_FALSE(h.ControledByAI);
  // Set to true first so that the copy's false is shown to come from copying and not from the
  // source.
  h.ControledByAI = true;
  gb::Hero copy(h);
  EXPECT_FALSE(copy.ControledByAI);
  Section s;
  s.AddInt("ControledByAI", 1);
  h.Load(&s);
  EXPECT_TRUE(h.ControledByAI);
}

TEST(CharacterHero, WeaponsTakenAndSelectedInOrderWithinTheList) {
  gb::Hero h;
  h.WeaponsList = {"W0", "W1", "W2"};
  // NextWeaponIndex counts the weapons already owned, so 2 makes positions 0 and 1 available and
  // refuses 2.
  h.NextWeaponIndex = 2;
  h.SelectWeapon(2);  // not owned yet
  EXPECT_EQ(h.GetCurrentWeaponId(), "");
  EXPECT_EQ(h.GetCurrentWeaponIndex(), -1);
  h.SelectWeapon(1);
  EXPECT_EQ(h.GetCurrentWeaponId(), "W1");
  EXPECT_EQ(h.GetCurrentWeaponIndex(), 1);
  h.SetCurrentWeaponId("W0");
  EXPECT_EQ(h.GetCurrentWeaponIndex(), -1);  // position 0 is never compared
  // Position 0 stands for the base attack: the id is emptied, and the index reads 0 instead of -1
  // though W0 is not selected.
  h.SelectWeapon(0);
  EXPECT_TRUE(h.UseBaseAttack);
  EXPECT_EQ(h.GetCurrentWeaponId(), "");
  EXPECT_EQ(h.GetCurrentWeaponIndex(), 0);

  std::string id;
  // Taking hands out the name at NextWeaponIndex and then moves it on, 2 to 3, which makes
  // position 2 selectable.
  EXPECT_TRUE(h.TakeNextWeapon(id));
  EXPECT_EQ(id, "W2");
  EXPECT_EQ(h.NextWeaponIndex, 3);
  h.SelectWeapon(2);
  EXPECT_EQ(h.GetCurrentWeaponIndex(), 2);
  EXPECT_FALSE(h.UseBaseAttack);

  // Past the list's end nothing is read and nothing changes.
  id = "unchanged";
  EXPECT_FALSE(h.TakeNextWeapon(id));
  EXPECT_EQ(id, "unchanged");
  EXPECT_EQ(h.NextWeaponIndex, 3);
  EXPECT_FALSE(h.GetWeaponId(3, id));
  EXPECT_FALSE(h.GetWeaponId(-1, id));
  h.NextWeaponIndex = 50;  // as a damaged saved game could hold
  // 7 is below the damaged index of 50 but beyond the three names, so the list's size has to be
  // checked as well as the index.
  h.SelectWeapon(7);
  h.SelectWeapon(-3);
  EXPECT_EQ(h.GetCurrentWeaponIndex(), 2);
  EXPECT_FALSE(h.TakeNextWeapon(id));
  h.NextWeaponIndex = -4;
  EXPECT_FALSE(h.TakeNextWeapon(id));
}

TEST(CharacterHero, WeaponListSavesAndLoadsInKeyOrder) {
  gb::Hero h;
  // Positions are saved as text keys, so with twelve names 10 and 11 sort before 2 and the loaded
  // order differs from the saved one.
  for (int i = 0; i < 12; ++i) h.WeaponsList.push_back("W" + std::to_string(i));
  h.NextWeaponIndex = 4;
  h.WalkSpeed = 3.0;
  Section s;
  h.Save(&s);
  EXPECT_EQ(s.GetSection("WeaponsList")->GetSection("11")->GetString("WeaponId"), "W11");
  s.GetSection("WeaponsList")->AddInt("junk", 3);  // not a sub-section: skipped
  gb::Hero back;
  back.WeaponsList = {"stale"};
  back.Load(&s);
  EXPECT_EQ(back.NextWeaponIndex, 4);
  EXPECT_EQ(back.GetSpeed(), 3.0f);
  EXPECT_EQ(back.WeaponsList, (std::vector<std::string>{"W0", "W1", "W10", "W11", "W2", "W3", "W4", "W5", "W6",
                                                         "W7", "W8", "W9"}));
  std::unique_ptr<gb::BackendItem> clone(gb::CloneBackendItem(&back));
  auto* ch = dynamic_cast<gb::Hero*>(clone.get());
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->WeaponsList, back.WeaponsList);
  EXPECT_EQ(ch->NextWeaponIndex, 4);
  back.Reset();
  EXPECT_TRUE(back.WeaponsList.empty());
  EXPECT_EQ(back.NextWeaponIndex, 0);
}

TEST(Character, RestoreStatFromInventoryUsesPowerUpsInOrder) {
  gb::Hero h;
  auto hp = std::make_unique<gb::Stat>("HITPOINTS");
  hp->BaseValue = 100;
  hp->CurValue = 40;
  h.Stats["HITPOINTS"] = std::move(hp);
  EXPECT_EQ(h.RestoreStatFromInventory("HITPOINTS"), 0);  // no inventory

  h.Inventory = std::make_unique<gb::Inventory>(4, 1, &h);
  auto* mana = Potion("MANA", 50);
  // A potion that restores 0 is passed over; it comes before the useful ones to show that the
  // search goes on.
  auto* empty = Potion("HITPOINTS", 0);
  auto* first = Potion("HITPOINTS", 30);
  auto* second = Potion("HITPOINTS", 80);
  first->Weight = 2.0;
  second->Weight = 3.0;
  for (gb::PowerUp* p : {mana, empty, first, second}) ASSERT_TRUE(h.AddToInventory(p));
  EXPECT_EQ(h.Inventory->GetWeight(), 5.0);

  EXPECT_EQ(h.RestoreStatFromInventory("OXYGEN"), 0);  // the character lacks the stat
  // 60 points are missing. The first fitting potion is used, not the best one: 30 is added, 40 +
  // 30 = 70, though the 80 would have filled the gap.
  EXPECT_EQ(h.RestoreStatFromInventory("HITPOINTS"), 30);
  EXPECT_EQ(h.GetStatValue("HITPOINTS"), 70);
  EXPECT_EQ(h.Inventory->Stuff.size(), 3u);
  // The used potion leaves the inventory with its weight, 5 - 2 = 3. It is looked up by id, so the
  // test does not touch the pointer first again.
  EXPECT_EQ(h.Inventory->FindItem("Potion30"), nullptr);
  EXPECT_EQ(h.Inventory->GetWeight(), 3.0);
  EXPECT_EQ(h.RestoreStatFromInventory("HITPOINTS"), 30);  // missing 30 < 80
  EXPECT_EQ(h.GetStatValue("HITPOINTS"), 100);
  // Just the missing 30 of 80 are gained, yet the potion is used up whole; the other 50 are lost.
  EXPECT_EQ(h.Inventory->FindItem("Potion80"), nullptr);
  EXPECT_EQ(h.Inventory->Stuff.size(), 2u);  // the MANA and the empty potion
  h.ChangeStat("HITPOINTS", -10);
  EXPECT_EQ(h.RestoreStatFromInventory("HITPOINTS"), 0);  // none qualifies
  EXPECT_EQ(h.Inventory->Stuff.size(), 2u);

  // At full value nothing is used.
  auto* spare = Potion("HITPOINTS", 5);
  ASSERT_TRUE(h.AddToInventory(spare));
  h.RestoreStat("HITPOINTS");
  EXPECT_EQ(h.RestoreStatFromInventory("HITPOINTS"), 0);
  EXPECT_EQ(h.Inventory->Stuff.size(), 3u);
  EXPECT_EQ(h.Inventory->GetWeight(), 0.0);
}
