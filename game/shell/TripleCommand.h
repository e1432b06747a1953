// Three commands run in order, such as the click sound, storing a flag and a
// screen switch.
#pragma once

#include "MultiCommand.h"

class TripleCommand : public MultiCommand {
 public:
  TripleCommand(Command* first, Command* second, Command* third) {
    Add(first);
    Add(second);
    Add(third);
  }
};
