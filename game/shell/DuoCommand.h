// Two commands run in order, such as the click sound and a screen switch.
#pragma once

#include "MultiCommand.h"

class DuoCommand : public MultiCommand {
 public:
  DuoCommand(Command* first, Command* second) {
    Add(first);
    Add(second);
  }
};
