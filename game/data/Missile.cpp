/*
 * Holds a projectile's dice, size, speed, effects and flight state on top of BackendItem, and
 * carries them through a Section. The constructor and Load both go through Reset, so the fields
 * have known values before any key of the missile is read. Load and Save each run the base class's
 * part before their own, and agree on key names and value types.
 */
#include "Missile.h"

#include "GameMath.h"
#include "Section.h"

namespace gb {

Missile::Missile() : BackendItem(ItemClassMissile) { Reset(); }

// Touches the missile's own fields only, not those of BackendItem. The numeric ones have no
// initial values in the class, so a new one belongs here as well as in Load and Save.
void Missile::Reset() {
  MissileDicesNum = MissileFacesNum = 1;
  MissileSizeX = MissileSizeY = MissileSizeZ = 0.0f;
  MissileMaxDistance = MissileSpeed = 0.0;
  MissileFlyEffect.clear();
  MissileBurstEffect.clear();
  MissileStartLocationX = MissileStartLocationY = MissileStartLocationZ = 0.0f;
  MissileCurSpeedVecX = MissileCurSpeedVecY = MissileCurSpeedVecZ = 0.0f;
}

int Missile::RollDamage() const { return RollDice(MissileDicesNum, MissileFacesNum); }

void Missile::Load(Section* section) {
  // The base gets the section even when it is null; Reset then leaves one die with one face, zeros
  // and empty effect names.
  BackendItem::Load(section);
  Reset();
  if (!section) return;
  MissileDicesNum = section->GetInt("MissileDicesNum");
  MissileFacesNum = section->GetInt("MissileFacesNum");
  MissileSizeX = section->GetFloat("MissileSizeX");
  MissileSizeY = section->GetFloat("MissileSizeY");
  MissileSizeZ = section->GetFloat("MissileSizeZ");
  MissileMaxDistance = section->GetDouble("MissileMaxDistance");
  MissileSpeed = section->GetDouble("MissileSpeed");
  MissileFlyEffect = section->GetString("MissileFlyEffect");
  MissileBurstEffect = section->GetString("MissileBurstEffect");
  MissileStartLocationX = section->GetFloat("MissileStartLocationX");
  MissileStartLocationY = section->GetFloat("MissileStartLocationY");
  MissileStartLocationZ = section->GetFloat("MissileStartLocationZ");
  MissileCurSpeedVecX = section->GetFloat("MissileCurSpeedVecX");
  MissileCurSpeedVecY = section->GetFloat("MissileCurSpeedVecY");
  MissileCurSpeedVecZ = section->GetFloat("MissileCurSpeedVecZ");
}

void Missile::Save(Section* section) {
  // Unlike in Load, null is caught before the base is called, so nothing is written.
  if (!section) return;
  BackendItem::Save(section);
  section->AddInt("MissileDicesNum", MissileDicesNum);
  section->AddInt("MissileFacesNum", MissileFacesNum);
  section->AddFloat("MissileSizeX", MissileSizeX);
  section->AddFloat("MissileSizeY", MissileSizeY);
  section->AddFloat("MissileSizeZ", MissileSizeZ);
  section->AddDouble("MissileMaxDistance", MissileMaxDistance);
  section->AddDouble("MissileSpeed", MissileSpeed);
  section->AddString("MissileFlyEffect", MissileFlyEffect);
  section->AddString("MissileBurstEffect", MissileBurstEffect);
  section->AddFloat("MissileStartLocationX", MissileStartLocationX);
  section->AddFloat("MissileStartLocationY", MissileStartLocationY);
  section->AddFloat("MissileStartLocationZ", MissileStartLocationZ);
  section->AddFloat("MissileCurSpeedVecX", MissileCurSpeedVecX);
  section->AddFloat("MissileCurSpeedVecY", MissileCurSpeedVecY);
  section->AddFloat("MissileCurSpeedVecZ", MissileCurSpeedVecZ);
}

}  // namespace gb
