// Switches the interface language: screens, sounds and Config.ini, and swaps
// two windows' visibility (the options screen's language buttons).
#pragma once

#include "Command.h"

class GameConfigIni;
class MenuWinMgr;
class Window;

class InitLangCommand : public Command {
 public:
  InitLangCommand(MenuWinMgr* manager, GameConfigIni* config, int language, Window* hide, Window* show)
      : manager_(manager), config_(config), language_(language), hide_(hide), show_(show) {}
  // Nothing unless both the manager and the settings record are set.
  void Execute() override;

 private:
  MenuWinMgr* manager_;
  GameConfigIni* config_;
  int language_;  // index of the language table
  Window* hide_;
  Window* show_;
};
