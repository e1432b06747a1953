// Hides the menus so the game runs.
#pragma once

#include "Command.h"

class WinMgr;

class CloseMenuCmd : public Command {
 public:
  explicit CloseMenuCmd(WinMgr* manager) : manager_(manager) {}
  void Execute() override;

 private:
  WinMgr* manager_;
};
