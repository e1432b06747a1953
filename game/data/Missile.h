// A projectile in flight, made from the missile pattern a weapon names.
#pragma once

#include <cstdint>
#include <string>

#include "BackendItem.h"

namespace gb {

class Missile : public BackendItem {
 public:
  Missile();
  Missile(const Missile& other) = default;
  ~Missile() override = default;

  void Load(Section* section) override;
  void Save(Section* section) override;
  void Reset();

  int RollDamage() const;

  std::string GetFlyEffect() const { return MissileFlyEffect; }
  std::string GetBurstEffect() const { return MissileBurstEffect; }

  std::int32_t MissileDicesNum;
  std::int32_t MissileFacesNum;
  float MissileSizeX, MissileSizeY, MissileSizeZ;
  double MissileMaxDistance;  // the flight ends after this distance
  double MissileSpeed;
  std::string MissileFlyEffect;    // spell effect carried along the flight
  std::string MissileBurstEffect;  // spell effect where the flight ends
  // The flight itself: set at launch, left 0 by patterns, kept by saves.
  float MissileStartLocationX, MissileStartLocationY, MissileStartLocationZ;
  float MissileCurSpeedVecX, MissileCurSpeedVecY, MissileCurSpeedVecZ;
};

}  // namespace gb
