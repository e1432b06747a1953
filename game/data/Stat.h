// A named statistic: a current value kept between 0 and a base value.
#pragma once

#include <cstdint>
#include <string>

class Section;

namespace gb {

class Stat {
 public:
  explicit Stat(const std::string& name) : Name(name) {}
  Stat(const Stat&) = default;
  Stat& operator=(const Stat&) = default;
  virtual ~Stat() = default;

  // CurValue brought within 0 to BaseValue (0 when BaseValue is below 0).
  virtual void Clamp();
  std::int32_t Change(std::int32_t delta);
  void SetValue(std::int32_t value);

  // Loading keeps a stored pair exactly as stored, unclamped.
  void Load(Section* section);
  void Save(Section* section);

  std::string Name;
  std::int32_t CurValue = 0;
  std::int32_t BaseValue = 1;
};

}  // namespace gb
