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

// The share of a hand weapon's roll that lands at distance d from the line
// of the blow: 1 - d / range, never below 0; without a range, all of it
// unless the target stands on the line itself.
inline double DamageFraction(double d, double range) {
  if (range > 0.0) return d / range < 1.0 ? 1.0 - d / range : 0.0;
  return d != 0.0 ? 1.0 : 0.0;
}

// A coordinate as a float; a finite number beyond a float's range stops at
// the largest (infinities and what is no number stay what they are).
inline float ToFloat(double value) {
  if (std::isfinite(value) && value > FLT_MAX) return FLT_MAX;
  if (std::isfinite(value) && value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}
