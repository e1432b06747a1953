// Keeps the options screen's music volume: copies it into the settings record
// and writes Config.ini.
#pragma once

#include "Command.h"

class GameConfigIni;
class Window;

class UpdateConfigCmd : public Command {
 public:
  UpdateConfigCmd(Window* options, GameConfigIni* config) : options_(options), config_(config) {}
  // Nothing without the window or the record; without a "musicVol" bar the
  // record is written unchanged.
  void Execute() override;

 private:
  Window* options_;
  GameConfigIni* config_;
};
