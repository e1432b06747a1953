// A creature's perception and behaviour settings, read by the AI.
#pragma once

#include <cstdint>

class Section;

namespace gb {

class AIData {
 public:
  AIData() { Reset(); }
  AIData(const AIData&) = default;
  AIData& operator=(const AIData&) = default;
  virtual ~AIData() { Reset(); }

  virtual void Load(Section* section);
  virtual void Save(Section* section);
  void Reset();

  double ViewRange;    // world units
  double HearRange;    // world units
  double AngleOfView;  // degrees
  double AnglePivot;   // degrees: current turn from the start heading
  double AngleRange;   // degrees: the sweep turns back past it
  double AngleSpeed;   // degrees per unit of frame time
  double TurnSpeed;
  bool GuardianMode;
  bool GroupMode;
  std::int32_t Behaviour;  // fighting behaviour 0 to 3
};

}  // namespace gb
