// Small helpers of the AI and the missiles: numbers made safe for the
// damage and the places they send.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

// Damage as a whole number, toward zero; what no int holds is held at the
// int's limits, and what is no number does nothing.
inline std::int32_t TruncDamage(double damage) {
  if (std::isnan(damage)) return 0;
  if (damage >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (damage <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::trunc(damage));
}

// A coordinate as a float; a finite number beyond a float's range stops at
// the largest (infinities and what is no number stay what they are).
inline float ToFloat(double value) {
  if (std::isfinite(value) && value > FLT_MAX) return FLT_MAX;
  if (std::isfinite(value) && value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}
