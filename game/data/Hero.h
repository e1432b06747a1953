// A hero: the character the player plays, with the weapons it collects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Character.h"

namespace gb {

class Hero : public Character {
 public:
  Hero();
  // A copy of a hero is never driven by the AI.
  Hero(const Hero& other);
  ~Hero() override = default;

  void Load(Section* section) override;
  void Save(Section* section) override;
  // Forgets the weapon list and how much of it the hero owns.
  void Reset();

  // The next weapon of the list the hero receives; false when the list is used up.
  bool TakeNextWeapon(std::string& weaponId);
  bool GetWeaponId(std::int32_t position, std::string& weaponId) const;
  // Chooses among the owned positions: 0 is the base attack.
  void SelectWeapon(std::int32_t position);
  // 0 for the base attack, the list position of the held weapon (from 1),
  // -1 when it is not in the list.
  std::int32_t GetCurrentWeaponIndex() const;

  // Weapon type ids in the order the hero receives them; position 0 stands
  // for the base attack and is never compared.
  std::vector<std::string> WeaponsList;
  std::int32_t NextWeaponIndex = 0;  // positions the hero owns
};

}  // namespace gb
