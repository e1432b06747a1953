/*
 * Adds to the backend item what a living thing needs: a base weapon, speeds, AI data and the
 * choice of the weapon held. The held weapon is stored as an id and looked up in the inventory on
 * each request, so no pointer to it can go stale. WalkSpeed is mirrored into the walker part, and
 * code that changes it must call SetSpeed as well.
 */
#include "Character.h"

#include <algorithm>
#include <list>

#include "PowerUp.h"
#include "Section.h"
#include "Weapon.h"

namespace gb {

Character::Character(std::int32_t itemClass) : BackendItem(itemClass), BaseWeapon(std::make_unique<Weapon>()) {
  AIData.Reset();
  Reset();
}

Character::Character(const Character& other)
    : BackendItem(other),
      NaviChar(),
      // A character whose weapon children took its base weapon away has none.
      BaseWeapon(other.BaseWeapon ? std::make_unique<Weapon>(*other.BaseWeapon) : nullptr),
      WalkSpeed(other.WalkSpeed),
      RunSpeed(other.RunSpeed),
      ControledByAI(other.ControledByAI),
      AIData(other.AIData),
      CurrentWeaponId(other.CurrentWeaponId),
      UseBaseAttack(other.UseBaseAttack) {
  // The walker part was built afresh rather than copied, so it has to be given the speed again.
  SetSpeed(static_cast<float>(WalkSpeed));
}

Character::~Character() = default;

void Character::Reset() {
  // Load relies on this: after a reset there is always a base weapon to load into, even if the old
  // one had been taken away.
  if (BaseWeapon)
    BaseWeapon->Reset();
  else
    BaseWeapon = std::make_unique<Weapon>();
  ControledByAI = true;
  WalkSpeed = 0.0;
  SetSpeed(0.0f);
  RunSpeed = 0.0;
  CurrentWeaponId.clear();
  UseBaseAttack = false;
}

void Character::SetCurrentWeaponId(const std::string& id) {
  CurrentWeaponId = id;
  UseBaseAttack = false;
}

// UseBaseAttack plays no part here: the held item is returned even while the base attack is in
// use.
Weapon* Character::GetCurrentWeapon() const {
  if (!Inventory || CurrentWeaponId.empty()) return nullptr;
  BackendItem* item = Inventory->FindItem(CurrentWeaponId);
  if (!item || item->ItemClass != ItemClassWeapon) return nullptr;
  return dynamic_cast<Weapon*>(item);
}

std::int32_t Character::RestoreStatFromInventory(const std::string& statName) {
  Stat* stat = GetStat(statName);
  if (!Inventory || !stat) return 0;
  // Taken in 64 bits, since a large base value minus a negative current one can exceed the 32-bit
  // range.
  const std::int64_t missing = static_cast<std::int64_t>(stat->BaseValue) - stat->CurValue;
  if (missing <= 0) return 0;
  std::list<BackendItem*> powerUps;
  Inventory->GetItemsOfClass(powerUps, ItemClassPowerUp);
  for (BackendItem* item : powerUps) {
    auto* powerUp = dynamic_cast<PowerUp*>(item);
    if (!powerUp) continue;
    const std::int32_t amount = powerUp->GetStatValue(statName);
    if (amount <= 0) continue;
    // With base 100 and current 70, a power-up of 50 restores 30 and the other 20 are lost.
    const auto restored = static_cast<std::int32_t>(std::min<std::int64_t>(missing, amount));
    // Taken out before it is deleted, so the inventory never holds a pointer to a freed item.
    RemoveFromInventory(powerUp);
    delete powerUp;
    ChangeStat(statName, restored);
    return restored;
  }
  return 0;
}

void Character::Load(Section* section) {
  BackendItem::Load(section);
  Reset();
  if (!section) return;
  // Read whether present or not: a missing "ControledByAI" gives a
  // player-controlled character, a missing "WalkSpeed" a walker at rest.
  ControledByAI = section->GetBool("ControledByAI");
  WalkSpeed = section->GetDouble("WalkSpeed");
  SetSpeed(static_cast<float>(WalkSpeed));
  RunSpeed = section->GetDouble("RunSpeed");
  UseBaseAttack = section->GetBool("UseBaseAttack");
  // Assigned directly, because SetCurrentWeaponId would clear the UseBaseAttack just read.
  CurrentWeaponId = section->GetString("CurrentWeaponId");
  if (Section* weapon = section->GetSection("BaseWeapon")) BaseWeapon->Load(weapon);
  if (Section* ai = section->GetSection("AIData")) AIData.Load(ai);
}

void Character::Save(Section* section) {
  if (!section) return;
  BackendItem::Save(section);
  section->AddBool("ControledByAI", ControledByAI);
  section->AddDouble("WalkSpeed", WalkSpeed);
  section->AddDouble("RunSpeed", RunSpeed);
  section->AddBool("UseBaseAttack", UseBaseAttack);
  section->AddString("CurrentWeaponId", CurrentWeaponId);
  // Without one, a default weapon's keys: what a load gives back.
  if (BaseWeapon)
    BaseWeapon->Save(section->AddSection("BaseWeapon"));
  else
    Weapon().Save(section->AddSection("BaseWeapon"));
  AIData.Save(section->AddSection("AIData"));
}

}  // namespace gb
