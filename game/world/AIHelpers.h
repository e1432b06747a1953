// Small helpers of the AI and the missiles: numbers made safe for the
// messages they send, and what they ask of a game object that the game
// object does not offer yet. The latter two are least forms: the real
// BridgeItem::GetAttackMultiplier and BridgeItem::HideChildren replace them,
// and whoever lands those deletes these two and calls them directly.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "BridgeItem.h"
#include "Message.h"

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

// The modificator's factor while its ticks last, else 1.
inline double AttackMultiplierOf(const BridgeItem* object) {
  if (!object) return 1.0;
  return object->TicksRemain > 0.0 ? object->MultiplyAttack : 1.0;
}

// Hides every child object (weapons held) through the router.
inline void HideChildrenOf(BridgeItem* object) {
  if (!object) return;
  const std::vector<std::uint32_t> children = object->Children;
  for (std::uint32_t child : children) object->SendMessage(MSG_HIDE_OBJECT, "", child, "", nullptr, true, 0);
}
