/*
 * Sets up, copies and stores a weapon's own fields on top of those of BackendItem, and rolls its
 * dice. Constructor and Load both begin from Reset, so the plain number fields, which have no
 * initializers, hold a value before use. WeaponDistanceSquared is worked out wherever
 * WeaponDistance is copied or loaded; code that sets the distance directly must update both.
 */
#include "Weapon.h"

#include "GameMath.h"
#include "Section.h"

namespace gb {

Weapon::Weapon() : BackendItem(ItemClassWeapon) { Reset(); }

// The square is computed from the source's distance instead of copied, so the two agree in the
// copy even if they did not in the source.
Weapon::Weapon(const Weapon& other)
    : BackendItem(other),
      WeaponDistance(other.WeaponDistance),
      WeaponDistanceSquared(other.WeaponDistance * other.WeaponDistance),
      WeaponDelay(other.WeaponDelay),
      WeaponAttackDuration(other.WeaponAttackDuration),
      WeaponUseAnimDuration(other.WeaponUseAnimDuration),
      DuringSpellName(other.DuringSpellName),
      AfterSpellName(other.AfterSpellName),
      WeaponDicesNum(other.WeaponDicesNum),
      WeaponFacesNum(other.WeaponFacesNum),
      WeaponDamageRange(other.WeaponDamageRange),
      IconFile(other.IconFile),
      WeaponAction(other.WeaponAction),
      WeaponMissileType(other.WeaponMissileType),
      WeaponEvent(other.WeaponEvent),  // deep copy of its message data
      ManaUsed(other.ManaUsed) {}

void Weapon::Reset() {
  WeaponDistance = WeaponDistanceSquared = 0.0;
  WeaponDelay = WeaponAttackDuration = 0.0;
  WeaponUseAnimDuration = false;
  DuringSpellName.clear();
  AfterSpellName.clear();
  WeaponDicesNum = WeaponFacesNum = 1;
  WeaponDamageRange = 0.0;
  IconFile.clear();
  WeaponAction = 0;
  WeaponMissileType.clear();
  WeaponEvent.Reset();
  ManaUsed = 0;
}

// A weapon with WeaponAction 1 and three dice returns 0 without rolling.
int Weapon::RollDamage() const { return WeaponAction == 0 ? RollDice(WeaponDicesNum, WeaponFacesNum) : 0; }

void Weapon::Load(Section* section) {
  BackendItem::Load(section);
  // Reset touches only Weapon's own fields, so what BackendItem::Load has just read stays. Running
  // before the null check, it leaves a weapon loaded from no section with the defaults, one die of
  // one face among them.
  Reset();
  if (!section) return;
  // Read whether present or not: a pattern without dice rolls 0 dice.
  WeaponDelay = section->GetDouble("WeaponDelay");
  WeaponAttackDuration = section->GetDouble("WeaponAttackDuration");
  WeaponUseAnimDuration = section->GetBool("WeaponUseAnimDuration");
  WeaponDicesNum = section->GetInt("WeaponDicesNum");
  WeaponFacesNum = section->GetInt("WeaponFacesNum");
  WeaponDamageRange = section->GetDouble("WeaponDamageRange");
  WeaponDistance = section->GetDouble("WeaponDistance");
  // Has to follow the read of WeaponDistance: 2.5 gives 6.25.
  WeaponDistanceSquared = WeaponDistance * WeaponDistance;
  IconFile = section->GetString("IconFile");
  DuringSpellName = section->GetString("DuringSpellName");
  AfterSpellName = section->GetString("AfterSpellName");
  WeaponMissileType = section->GetString("WeaponMissileType");
  WeaponAction = section->GetInt("WeaponAction");
  ManaUsed = section->GetInt("ManaUsed");
  // Without this section the event stays as Reset left it, with code 0 and no record.
  if (Section* event = section->GetSection("WeaponEvent")) WeaponEvent.Load(event);
}

// A new stored field needs a line here and in Load, Reset and the copy constructor; left out of
// the last, it would be uninitialized or empty in copies.
void Weapon::Save(Section* section) {
  if (!section) return;
  BackendItem::Save(section);
  section->AddDouble("WeaponDelay", WeaponDelay);
  section->AddDouble("WeaponAttackDuration", WeaponAttackDuration);
  section->AddBool("WeaponUseAnimDuration", WeaponUseAnimDuration);
  section->AddInt("WeaponDicesNum", WeaponDicesNum);
  section->AddInt("WeaponFacesNum", WeaponFacesNum);
  section->AddDouble("WeaponDamageRange", WeaponDamageRange);
  section->AddDouble("WeaponDistance", WeaponDistance);
  section->AddString("IconFile", IconFile);
  section->AddString("DuringSpellName", DuringSpellName);
  section->AddString("AfterSpellName", AfterSpellName);
  section->AddString("WeaponMissileType", WeaponMissileType);
  section->AddInt("WeaponAction", WeaponAction);
  section->AddInt("ManaUsed", ManaUsed);
  // The section is added even for an event with code 0.
  WeaponEvent.Save(section->AddSection("WeaponEvent"));
}

}  // namespace gb
