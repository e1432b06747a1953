// Pieces of item patterns that several of the demo's pattern libraries
// write: a weapon's keys, a weapon carried in an inventory and the first
// hero's weapons (tests build a hero from them too).
#pragma once

#include <string>

#include "DemoContent.h"
#include "Section.h"

namespace demodata {

// The item class an inventory stores beside a weapon.
constexpr int kWeaponItemClass = 0;

inline void Weapon(Section& s, const DemoWeapon& w) {
  s.AddInt("WeaponAction", w.action);
  s.AddDouble("WeaponDistance", w.distance);
  s.AddDouble("WeaponDelay", w.delay);
  s.AddDouble("WeaponAttackDuration", w.attackDuration);
  s.AddInt("WeaponDicesNum", w.dice);
  s.AddInt("WeaponFacesNum", w.faces);
  s.AddDouble("WeaponDamageRange", w.damageRange);
  s.AddString("WeaponMissileType", w.missile);
}

// The weapon as entry `slot` of the inventory's "Stuff": shown by the
// level's object type of its own name.
inline void CarriedWeapon(Section& stuff, int slot, const DemoWeapon& w) {
  Section* held = stuff.AddSection(std::to_string(slot));
  held->AddInt("ItemClass", kWeaponItemClass);
  Section* weapon = held->AddSection("BackendItem");
  weapon->AddBool("Enabled", true);
  weapon->AddSection("Components")->AddString("0", w.name);
  weapon->AddSection("Item")->AddString("TypeItemId", w.name);
  Section* place = weapon->AddSection("InventoryItem");
  place->AddInt("WidthInInventory", 1);
  place->AddInt("HeightInInventory", 1);
  Weapon(*weapon, w);
}

// The hero pattern's weapon list and its inventory carrying the weapons of
// kHeroWeapons (the pattern has no inventory of its own).
inline void AddHeroWeapons(Section& hero) {
  // Position 0 stands for the base attack.
  Section* list = hero.AddSection("WeaponsList");
  list->AddSection("0")->AddString("WeaponId", "");
  int i = 1;
  for (const DemoWeapon& w : kHeroWeapons) list->AddSection(std::to_string(i++))->AddString("WeaponId", w.name);
  Section* inventory = hero.AddSection("Inventory");
  inventory->AddInt("Width", 4);
  inventory->AddInt("Height", 4);
  Section* stuff = inventory->AddSection("Stuff");
  int slot = 0;
  for (const DemoWeapon& w : kHeroWeapons) CarriedWeapon(*stuff, slot++, w);
}

}  // namespace demodata
