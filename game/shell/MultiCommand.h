// A chain of commands run in order; it owns them.
#pragma once

#include <vector>

#include "Command.h"

class MultiCommand : public Command {
 public:
  MultiCommand() = default;
  ~MultiCommand() override;

  MultiCommand(const MultiCommand&) = delete;
  MultiCommand& operator=(const MultiCommand&) = delete;

  // Takes over the command; null is ignored.
  void Add(Command* command);
  void Execute() override;

  const std::vector<Command*>& GetCommands() const { return commands_; }

 private:
  std::vector<Command*> commands_;
};
