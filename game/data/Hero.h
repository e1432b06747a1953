// A hero: the character the player plays.
#pragma once

#include "Character.h"

namespace gb {

class Hero : public Character {
 public:
  Hero() : Character(ItemClassHero) {}
  Hero(const Hero& other) = default;
  ~Hero() override = default;
};

}  // namespace gb
