// What the AI and the missiles ask of a game object that the game object
// does not offer yet. Least forms: the real BridgeItem::GetAttackMultiplier
// and BridgeItem::HideChildren replace them, and whoever lands those deletes
// this file and calls them directly.
#pragma once

#include <cstdint>

#include "BridgeItem.h"
#include "Message.h"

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
