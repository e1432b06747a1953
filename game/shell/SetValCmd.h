// Stores a value through a pointer: how the screens hand choices to the game
// manager's fields.
#pragma once

#include "Command.h"

template <typename T>
class SetValCmd : public Command {
 public:
  SetValCmd(T* target, T value) : target_(target), value_(value) {}
  void Execute() override {
    if (target_) *target_ = value_;
  }

 private:
  T* target_;
  T value_;
};
