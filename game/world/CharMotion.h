// One character motion of a game object, by motion type, name and number in
// the character type, with how it may be replaced.
#pragma once

#include <cstdint>
#include <string>

class Section;

class CharMotion {
 public:
  CharMotion() = default;
  CharMotion(std::int32_t type, const std::string& name, std::int32_t number, bool looped, bool overridable)
      : MotionType(type), MotionName(name), MotionNum(number), IsLooped(looped), Overridable(overridable) {}
  CharMotion(const CharMotion&) = default;
  CharMotion& operator=(const CharMotion&) = default;
  virtual ~CharMotion() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section) const;

  std::int32_t MotionType = 0;  // of the animation system
  std::string MotionName;
  std::int32_t MotionNum = -1;  // in the character type; -1 none
  bool IsLooped = false;        // starts again when it ends
  bool Overridable = false;     // another motion may replace it at once
};
