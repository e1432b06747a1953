// Plays a wave file once, asynchronously; nothing when the driver is busy.
#pragma once

#include <string>

#include "Command.h"

class PlayWaveCommand : public Command {
 public:
  explicit PlayWaveCommand(const std::string& file) : file_(file) {}
  // Nothing for an empty name.
  void Execute() override;

 private:
  std::string file_;
};
