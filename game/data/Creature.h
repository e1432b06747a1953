// A creature: a character of the level, normally driven by the AI.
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
