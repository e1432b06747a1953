// Closes a screen.
#pragma once

#include <string>

#include "Command.h"

class WinMgr;

class CloseWindowCmd : public Command {
 public:
  CloseWindowCmd(WinMgr* manager, const std::string& name) : manager_(manager), name_(name) {}
  void Execute() override;

 private:
  WinMgr* manager_;
  // The command's own copy, so the caller's string need not live until Execute.
  std::string name_;
};
