// Pieces of item patterns that the demo's pattern libraries share, and the
// one writer of a pattern library. A load reads every key it knows and takes
// a missing one as 0, so each item writes the keys whose 0 would not do.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "DemoContent.h"
#include "Section.h"

namespace demodata {

// Item classes as the patterns store them.
constexpr int kClassWeapon = 0;
constexpr int kClassPowerUp = 1;
constexpr int kClassAddon = 2;
constexpr int kClassCreature = 4;
constexpr int kClassHero = 5;
constexpr int kClassMissile = 6;

// The message codes the demo's triggers listen to and post.
constexpr int kMsgPlayerInRange = 2;
constexpr int kMsgDamages = 3;
constexpr int kMsgUnderWater = 8;
constexpr int kMsgAboveWater = 9;
constexpr int kMsgStartSound = 12;
constexpr int kMsgAddToInventory = 23;
constexpr int kMsgRestoreStat = 32;
constexpr int kMsgChangeStat = 33;
constexpr int kMsgNoOxygen = 34;

// A text archive of item patterns at Data\Logic\<file> whose list `fill`
// writes; false, said on stderr, when it cannot be written.
bool WritePatternLibrary(const std::filesystem::path& folder, const char* file,
                         const std::function<void(Section& list)>& fill);

// The keys of an item of any class named `name`, shown by the object type
// of that name; -1: it tells nobody it is near.
inline void ItemKeys(Section& s, const std::string& name, double notifyRange = -1.0);
// A pattern of the list: its class and ItemKeys.
inline Section* ItemPattern(Section& list, const std::string& name, int itemClass, double notifyRange = -1.0);
// One inventory cell at entry `slot` of a pack six cells wide.
inline void InventoryPlace(Section& s, int slot);
// A character's body: its box standing on the ground, where its spells
// start, who steers it and its speeds.
inline void Body(Section& s, float halfWidth, float height, double walkSpeed, bool byAI);
// A stat at its base value.
inline void Stat(Section& stats, const char* name, int value);
// The bare-hands attack.
inline void BaseAttack(Section& s, const DemoFist& fist);
// The motions by type of the default weapon (none for a null name).
inline void Motions(Section& s, const char* const* names, int count);
// A weapon's HUD icon file, as its pattern names it.
inline std::string WeaponIcon(const std::string& name) { return name + ".png"; }
// A weapon's own keys.
inline void Weapon(Section& s, const DemoWeapon& w);
// The pattern of the base attack's HUD icon (kBareHands).
inline void BareHands(Section& list);
// The weapon or bottle as entry `slot` of an inventory's "Stuff".
inline void CarriedWeapon(Section& stuff, int slot, const DemoWeapon& w);
inline void CarriedBottle(Section& stuff, int slot, const DemoBottle& b);
// A hero form's pattern (Heroes.pat, ShapeShifter.pat).
inline void HeroForm(Section& list, const DemoForm& f);
// A trigger of the item's "TriggerItem" named `name`, armed by a message of
// code `arm` from anybody, expecting nothing more, posting its messages in
// order, each to its group with an optional record of one entry per key; it
// re-arms when `repeating`, after `waitMs` when that is not 0.
struct TriggerOutput {
  int code;
  const char* group;
  std::initializer_list<std::pair<const char*, const char*>> text;  // string entries
  std::initializer_list<std::pair<const char*, int>> numbers;       // integer entries
};
inline void AddTrigger(Section& s, const char* name, int arm, bool repeating, int waitMs,
                       std::initializer_list<TriggerOutput> outputs);
// A hero form's air: its OXYGEN stat and the triggers that take it under
// water, restore it above and hurt the form without it (DemoContent.h).
inline void Breathing(Section& s);
// The first hero's weapon list and its pack with the weapons of
// kHeroWeapons, as its pattern holds them (tests build a hero from them).
inline void AddHeroWeapons(Section& hero);

// The bodies lie here so that tests build patterns without the library.

namespace detail {
inline constexpr int kPackWidth = 6;
inline constexpr int kPackHeight = 4;

// The pack of a hero form: its bottles, then its weapons; the weapon list
// names the weapons in that order after the base attack (position 0).
inline void Pack(Section& hero, const DemoForm& f) {
  Section* list = hero.AddSection("WeaponsList");
  list->AddSection("0")->AddString("WeaponId", kBareHands);
  for (int i = 0; i < f.weaponCount; ++i)
    list->AddSection(std::to_string(i + 1))->AddString("WeaponId", f.weapons[i].name);
  Section* inventory = hero.AddSection("Inventory");
  inventory->AddInt("Width", kPackWidth);
  inventory->AddInt("Height", kPackHeight);
  inventory->AddInt("WeightLimit", 100);
  Section* stuff = inventory->AddSection("Stuff");
  int slot = 0;
  for (int i = 0; i < f.healthBottles; ++i) CarriedBottle(*stuff, slot++, kBottles[0]);
  for (int i = 0; i < f.manaBottles; ++i) CarriedBottle(*stuff, slot++, kBottles[1]);
  for (int i = 0; i < f.weaponCount; ++i) CarriedWeapon(*stuff, slot++, f.weapons[i]);
}

}  // namespace detail

inline void ItemKeys(Section& s, const std::string& name, double notifyRange) {
  s.AddSection("Components")->AddString("0", name);
  s.AddDouble("NotifyRange", notifyRange);
  s.AddBool("Enabled", true);
  s.AddSection("Item")->AddString("TypeItemId", name);
}

inline Section* ItemPattern(Section& list, const std::string& name, int itemClass, double notifyRange) {
  Section* s = list.AddSection(name);
  s->AddInt("ItemClass", itemClass);
  ItemKeys(*s, name, notifyRange);
  return s;
}

inline void InventoryPlace(Section& s, int slot) {
  Section* place = s.AddSection("InventoryItem");
  place->AddInt("WidthInInventory", 1);
  place->AddInt("HeightInInventory", 1);
  place->AddInt("SlotX", slot % detail::kPackWidth);
  place->AddInt("SlotY", slot / detail::kPackWidth);
}

inline void Body(Section& s, float halfWidth, float height, double walkSpeed, bool byAI) {
  Section* box = s.AddSection("BBox");
  box->AddBool("UseBBox", true);
  box->AddFloat("MinX", -halfWidth);
  box->AddFloat("MinZ", -halfWidth);
  box->AddFloat("MaxX", halfWidth);
  box->AddFloat("MaxY", height);
  box->AddFloat("MaxZ", halfWidth);
  // Three quarters up the body: the box, and the body, stand centred on
  // the node.
  s.AddDouble("SpellCastHeightOff", height * 0.25);
  s.AddDouble("SpellCastDistOff", halfWidth * 2.0);
  s.AddBool("ControledByAI", byAI);
  s.AddDouble("WalkSpeed", walkSpeed);
  s.AddDouble("RunSpeed", walkSpeed * 2.0);
}

inline void Stat(Section& stats, const char* name, int value) {
  Section* stat = stats.AddSection(name);
  stat->AddInt("CurValue", value);
  stat->AddInt("BaseValue", value);
}

inline void BaseAttack(Section& s, const DemoFist& fist) {
  Section* base = s.AddSection("BaseWeapon");
  base->AddSection("Item")->AddString("TypeItemId", "DEFAULT WEAPON");
  base->AddDouble("WeaponDistance", fist.distance);
  base->AddDouble("WeaponDelay", fist.delay);
  base->AddDouble("WeaponAttackDuration", fist.duration);
  base->AddInt("WeaponDicesNum", fist.dice);
  base->AddInt("WeaponFacesNum", fist.faces);
  base->AddDouble("WeaponDamageRange", fist.range);
}

inline void Motions(Section& s, const char* const* names, int count) {
  Section* motions = s.AddSection("Animations")->AddSection("Motions");
  for (int type = 0; type < count; ++type)
    if (names[type]) motions->AddSection(std::to_string(type))->AddSection("DEFAULT WEAPON")->AddString("0", names[type]);
}

inline void Weapon(Section& s, const DemoWeapon& w) {
  s.AddInt("WeaponAction", w.action);
  s.AddDouble("WeaponDistance", w.distance);
  s.AddDouble("WeaponDelay", w.delay);
  s.AddDouble("WeaponAttackDuration", w.attackDuration);
  s.AddInt("WeaponDicesNum", w.dice);
  s.AddInt("WeaponFacesNum", w.faces);
  s.AddDouble("WeaponDamageRange", w.damageRange);
  s.AddString("WeaponMissileType", w.missile);
  s.AddString("IconFile", WeaponIcon(w.name));
}

inline void BareHands(Section& list) {
  ItemPattern(list, kBareHands, kClassWeapon)->AddString("IconFile", WeaponIcon(kBareHands));
}

inline void CarriedWeapon(Section& stuff, int slot, const DemoWeapon& w) {
  Section* held = stuff.AddSection(std::to_string(slot));
  held->AddInt("ItemClass", kClassWeapon);
  Section* weapon = held->AddSection("BackendItem");
  ItemKeys(*weapon, w.name);
  InventoryPlace(*weapon, slot);
  Weapon(*weapon, w);
}

inline void CarriedBottle(Section& stuff, int slot, const DemoBottle& b) {
  Section* held = stuff.AddSection(std::to_string(slot));
  held->AddInt("ItemClass", kClassPowerUp);
  Section* bottle = held->AddSection("BackendItem");
  ItemKeys(*bottle, b.name);
  InventoryPlace(*bottle, slot);
  bottle->AddSection("PowerUpSec")->AddInt(b.stat, b.amount);
}

inline void AddTrigger(Section& s, const char* name, int arm, bool repeating, int waitMs,
                       std::initializer_list<TriggerOutput> outputs) {
  Section* items = s.GetSection("TriggerItem");
  if (!items) items = s.AddSection("TriggerItem");
  Section* trigger = items->AddSection(name);
  trigger->AddBool("Ordered", false);
  trigger->AddBool("Repeating", repeating);
  trigger->AddInt("RepeatingTime", waitMs);
  trigger->AddBool("Activated", false);
  trigger->AddInt("ElapsingTime", 0);
  Section* armed = trigger->AddSection("ActivationCondition");
  armed->AddInt("MessageCode", arm);
  armed->AddString("SenderName", "");
  Section* reset = trigger->AddSection("ResetCondition");
  reset->AddInt("MessageCode", 0);
  reset->AddString("SenderName", "");
  trigger->AddSection("Inputs");
  trigger->AddSection("Done");
  Section* posts = trigger->AddSection("Outputs");
  int n = 0;
  for (const TriggerOutput& out : outputs) {
    Section* post = posts->AddSection(std::to_string(n++));
    post->AddInt("MessageCode", out.code);
    post->AddString("GroupName", out.group);
    post->AddInt("Delayed", 0);
    post->AddBool("SelfClean", true);
    if (out.text.size() + out.numbers.size() == 0) continue;
    Section* data = post->AddSection("MessageData");
    for (const auto& [key, value] : out.text) data->AddString(key, value);
    for (const auto& [key, value] : out.numbers) data->AddInt(key, value);
  }
}

inline void Breathing(Section& s) {
  Stat(*s.GetSection("StatItem"), "OXYGEN", kOxygen);
  AddTrigger(s, "Breathe", kMsgAboveWater, true, 0, {{kMsgRestoreStat, "SELF", {{"StatId", "OXYGEN"}}, {}}});
  AddTrigger(s, "Drown", kMsgNoOxygen, true, kOxygenStepMs, {{kMsgDamages, "SELF", {}, {{"Damages", kDrowningDamage}}}});
  AddTrigger(s, "HoldBreath", kMsgUnderWater, true, kOxygenStepMs,
             {{kMsgChangeStat, "SELF", {{"StatId", "OXYGEN"}}, {{"ChangeValue", -kOxygenLoss}}}});
}

inline void HeroForm(Section& list, const DemoForm& f) {
  Section* s = ItemPattern(list, f.name, kClassHero);
  InventoryPlace(*s, 0);
  Section* stats = s->AddSection("StatItem");
  Stat(*stats, "HITPOINTS", f.hitPoints);
  Stat(*stats, "MANA", f.mana);
  Breathing(*s);
  Body(*s, f.halfWidth, f.height, f.walkSpeed, false);
  BaseAttack(*s, f.fist);
  detail::Pack(*s, f);
  Motions(*s, kHeroMotions, kHeroMotionCount);
}

inline void AddHeroWeapons(Section& hero) { detail::Pack(hero, kHeroForms[0]); }

}  // namespace demodata
