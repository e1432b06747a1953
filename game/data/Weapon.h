// Anything a character attacks with: weapon items found in the world and
// carried in inventories, and the base weapon every character owns.
#pragma once

#include <cstdint>
#include <string>

#include "BackendItem.h"
#include "Trigger.h"

namespace gb {

class Weapon : public BackendItem {
 public:
  Weapon();
  Weapon(const Weapon& other);
  ~Weapon() override = default;

  void Load(Section* section) override;
  void Save(Section* section) override;
  void Reset();

  // 0 unless the weapon itself hits (WeaponAction 0); then the dice.
  int RollDamage() const;

  std::string GetIconFile() const { return IconFile; }
  std::string GetDuringSpellName() const { return DuringSpellName; }
  std::string GetAfterSpellName() const { return AfterSpellName; }
  std::string GetMissileType() const { return WeaponMissileType; }

  double WeaponDistance;
  double WeaponDistanceSquared;  // derived from WeaponDistance, never stored
  double WeaponDelay;
  double WeaponAttackDuration;
  bool WeaponUseAnimDuration;  // the attack lasts as long as its motion
  std::string DuringSpellName;
  std::string AfterSpellName;
  std::int32_t WeaponDicesNum;
  std::int32_t WeaponFacesNum;
  double WeaponDamageRange;
  std::string IconFile;
  // 0: the weapon hits with its dice; 1: it launches a WeaponMissileType
  // missile; anything else does no dice damage.
  std::int32_t WeaponAction;
  std::string WeaponMissileType;
  Event WeaponEvent;
  std::int32_t ManaUsed;
};

}  // namespace gb
