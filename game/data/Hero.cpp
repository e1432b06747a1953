/*
 * Keeps a hero's ordered weapon list and a count, NextWeaponIndex, of the leading positions it
 * owns. TakeNextWeapon hands out the entry at the count and advances it, while SelectWeapon
 * accepts only positions below it. Load and Save carry both through a section, after the Character
 * part.
 */
#include "Hero.h"

#include "Section.h"

namespace gb {

Hero::Hero() : Character(ItemClassHero) {
  Reset();
  ControledByAI = false;
}

Hero::Hero(const Hero& other)
    : Character(other), WeaponsList(other.WeaponsList), NextWeaponIndex(other.NextWeaponIndex) {
  ControledByAI = false;
}

void Hero::Reset() {
  NextWeaponIndex = 0;
  WeaponsList.clear();
}

bool Hero::TakeNextWeapon(std::string& weaponId) {
  // The count never runs past the list, whatever a saved game stored.
  if (!GetWeaponId(NextWeaponIndex, weaponId)) return false;
  // With three entries and a count of 1, the call gives entry 1 and leaves 2, so SelectWeapon(1)
  // is then accepted.
  ++NextWeaponIndex;
  return true;
}

bool Hero::GetWeaponId(std::int32_t position, std::string& weaponId) const {
  if (position < 0 || static_cast<std::size_t>(position) >= WeaponsList.size()) return false;
  weaponId = WeaponsList[static_cast<std::size_t>(position)];
  return true;
}

void Hero::SelectWeapon(std::int32_t position) {
  // A count of 0 refuses position 0 as well.
  if (position < 0 || position >= NextWeaponIndex) return;
  if (position == 0) {
    UseBaseAttack = true;
    CurrentWeaponId.clear();
    return;
  }
  std::string id;
  if (GetWeaponId(position, id)) SetCurrentWeaponId(id);
}

std::int32_t Hero::GetCurrentWeaponIndex() const {
  if (UseBaseAttack) return 0;
  // Of duplicate ids, the lowest position is reported.
  for (std::size_t i = 1; i < WeaponsList.size(); ++i)
    if (WeaponsList[i] == CurrentWeaponId) return static_cast<std::int32_t>(i);
  return -1;
}

void Hero::Load(Section* section) {
  Character::Load(section);
  // Emptied before the null check, so earlier weapons neither survive a load nor mix with stored
  // ones.
  Reset();
  if (!section) return;
  NextWeaponIndex = section->GetInt("NextWeaponIndex");
  if (Section* list = section->GetSection("WeaponsList")) {
    // Entries come back in the byte order of their names ("10" before "2").
    Section::KeyList keys;
    list->GetKeyNames(keys);
    for (const std::string& key : keys)
      if (Section* entry = list->GetSection(key)) WeaponsList.push_back(entry->GetString("WeaponId"));
  }
}

void Hero::Save(Section* section) {
  if (!section) return;
  Character::Save(section);
  section->AddInt("NextWeaponIndex", NextWeaponIndex);
  Section* list = section->AddSection("WeaponsList");
  int counter = 0;
  for (const std::string& id : WeaponsList) list->AddSection(std::to_string(counter++))->AddString("WeaponId", id);
}

}  // namespace gb
