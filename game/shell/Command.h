// The action a button runs when clicked.
#pragma once

class Command {
 public:
  virtual ~Command() = default;
  virtual void Execute() = 0;
};
