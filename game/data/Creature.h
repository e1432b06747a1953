// A creature: a character the AI drives.
#pragma once

#include "Character.h"

namespace gb {

class Creature : public Character {
 public:
  Creature() : Character(ItemClassCreature) {}
  Creature(const Creature& other) = default;
  ~Creature() override = default;
};

}  // namespace gb
