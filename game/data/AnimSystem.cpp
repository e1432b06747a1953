/*
 * Keeps two tables, motions and sounds, that lead from a motion type through a weapon name to a
 * list of names. Load and Save pass both through the same pair of table routines, with nested
 * sections mirroring the nested maps. The getters append copies to the caller's list and leave the
 * tables untouched.
 */
#include "AnimSystem.h"

#include <climits>
#include <cstdlib>

#include "Section.h"

namespace gb {

// Indexed by MotionType, so the order must follow the enum: entry 6 is "STAND STILL" for
// MT_STAND_STILL.
const char* const MotionTypeNames[MT_COUNT] = {
    "IDLE", "WALK", "ATTACK", "DAMAGE", "DIE", "BODY", "STAND STILL", "RUN", "DEFENSE",
    "JUMP", "SWIM", "SWIM DAMAGE", "SWIM DIE", "DIVE", "STRIFE LEFT", "STRIFE RIGHT", "BACK STEP", "SWIM BODY",
};

const char* const DefaultWeaponName = "DEFAULT WEAPON";

namespace {

// Uses find because indexing a map with [] would insert missing entries, which a const table does
// not allow.
void Lookup(const AnimTable& table, std::int32_t type, const std::string& weapon, std::list<std::string>& out) {
  auto byType = table.find(type);
  if (byType == table.end()) return;
  auto byWeapon = byType->second.find(weapon);
  if (byWeapon == byType->second.end()) return;
  out.insert(out.end(), byWeapon->second.begin(), byWeapon->second.end());
}

// The decimal number at the start of a key: leading blanks, a sign, digits;
// 0 without digits. Out-of-range numbers saturate.
std::int32_t LeadingNumber(const std::string& key) {
  const long long value = std::strtoll(key.c_str(), nullptr, 10);
  // Clamps before narrowing: "3000000000" fits in long long but becomes INT_MAX here, where a
  // plain cast could turn it negative.
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<std::int32_t>(value);
}

}  // namespace

void AnimSystem::Clear() {
  Motions.clear();
  Sounds.clear();
}

void AnimSystem::GetMotions(std::int32_t type, const std::string& weapon, std::list<std::string>& out) const {
  Lookup(Motions, type, weapon, out);
}

void AnimSystem::GetSounds(std::int32_t type, const std::string& weapon, std::list<std::string>& out) const {
  Lookup(Sounds, type, weapon, out);
}

// Looks at motions only, so a weapon that has just sounds for this type is not listed; names come
// in the map's sorted order.
void AnimSystem::GetWeaponNames(std::int32_t type, std::list<std::string>& out) const {
  auto byType = Motions.find(type);
  if (byType == Motions.end()) return;
  for (const auto& [weapon, names] : byType->second) out.push_back(weapon);
}

// Does not clear first: types already in a table stay unless the section holds the same number.
// Call Clear beforehand for a fresh load.
void AnimSystem::Load(Section* section) {
  if (!section) return;
  if (Section* motions = section->GetSection("Motions")) LoadTable(Motions, motions);
  if (Section* sounds = section->GetSection("Sounds")) LoadTable(Sounds, sounds);
}

void AnimSystem::Save(Section* section) {
  if (!section) return;
  SaveTable(Motions, section->AddSection("Motions"));
  SaveTable(Sounds, section->AddSection("Sounds"));
}

void AnimSystem::LoadTable(AnimTable& table, Section* section) {
  if (!section) return;
  Section::KeyList types;
  section->GetKeyNamesOfType(types, Section::TypeSection);
  for (const std::string& typeKey : types) {
    Section* byType = section->GetSection(typeKey);
    std::map<std::string, std::list<std::string>> weapons;
    Section::KeyList weaponNames;
    byType->GetKeyNamesOfType(weaponNames, Section::TypeSection);
    for (const std::string& weapon : weaponNames) {
      Section* list = byType->GetSection(weapon);
      std::list<std::string> names;
      Section::KeyList keys;
      list->GetKeyNames(keys);
      for (const std::string& key : keys) names.push_back(list->GetString(key));
      weapons[weapon] = std::move(names);
    }
    // Replaces the type's whole weapon map, without merging. Keys that start with the same number,
    // such as "2" and "2 B", share one entry and the later one wins.
    table[LeadingNumber(typeKey)] = std::move(weapons);
  }
}

void AnimSystem::SaveTable(const AnimTable& table, Section* section) {
  if (!section) return;
  for (const auto& [type, weapons] : table) {
    Section* byType = section->AddSection(std::to_string(type));
    for (const auto& [weapon, names] : weapons) {
      Section* list = byType->AddSection(weapon);
      int counter = 0;
      // Keys are just positions, "0", "1" and so on, so repeated names each keep their own entry;
      // LoadTable reads the values and drops the keys.
      for (const std::string& name : names) list->AddString(std::to_string(counter++), name);
    }
  }
}

}  // namespace gb
