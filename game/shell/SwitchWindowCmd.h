// Closes one screen, then opens another.
#pragma once

#include <string>

#include "MultiCommand.h"

// Holds two screen names until the command runs; they are looked up only then, so the screen to
// open may be registered later.
class WinMgr;

class SwitchWindowCmd : public MultiCommand {
 public:
  SwitchWindowCmd(WinMgr* manager, const std::string& closeName, const std::string& openName)
      : manager_(manager), closeName_(closeName), openName_(openName) {}
  void Execute() override;

 private:
  WinMgr* manager_;
  std::string closeName_;
  std::string openName_;
};
