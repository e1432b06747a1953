// Chains of commands.
#include "MultiCommand.h"

// Keeps the added commands in order and never null, so running and deleting them need no checks.
MultiCommand::~MultiCommand() {
  for (Command* c : commands_) delete c;
}

void MultiCommand::Add(Command* command) {
  if (command) commands_.push_back(command);
}

void MultiCommand::Execute() {
  for (Command* c : commands_) c->Execute();
}
