// The backend record of every living thing of a level: the player's hero and
// the creatures. Every character is also a walker on the navigation mesh.
#pragma once

#include <memory>
#include <string>

#include "AIData.h"
#include "BackendItem.h"
#include "NaviChar.h"

namespace gb {

class Weapon;

class Character : public BackendItem, public NaviChar {
 public:
  explicit Character(std::int32_t itemClass);
  // A copy walks nowhere yet: no mesh, no position, no route.
  Character(const Character& other);
  ~Character() override;

  void Load(Section* section) override;
  void Save(Section* section) override;
  // The character's own fields to their defaults; AIData and the item part
  // are left alone.
  void Reset();

  std::string GetCurrentWeaponId() const { return CurrentWeaponId; }
  void SetCurrentWeaponId(const std::string& id);
  // The weapon item the character holds: the inventory's item named by
  // CurrentWeaponId when it is a weapon, else null.
  Weapon* GetCurrentWeapon() const;

  // Uses the first power-up of the own inventory that carries an amount for
  // the stat, up to what the stat lacks; the power-up is used up. Returns
  // the amount restored, 0 when nothing was used.
  std::int32_t RestoreStatFromInventory(const std::string& statName);

  // The attack without any weapon item; null only once the game object's
  // weapon child has taken it over.
  std::unique_ptr<Weapon> BaseWeapon;
  double WalkSpeed = 0.0;              // also the walker's speed
  double RunSpeed = 0.0;
  bool ControledByAI = true;
  ::gb::AIData AIData;
  std::string CurrentWeaponId;  // TypeItemId of the weapon item held
  bool UseBaseAttack = false;   // attacking with BaseWeapon, not a weapon item
};

}  // namespace gb
