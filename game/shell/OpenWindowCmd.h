// Opens a screen, first handing it a value in its parameter field.
#pragma once

#include <string>

#include "Command.h"

class WinMgr;

class OpenWindowCmd : public Command {
 public:
  OpenWindowCmd(WinMgr* manager, const std::string& name, int value)
      : manager_(manager), name_(name), value_(value) {}
  void Execute() override;

 private:
  WinMgr* manager_;
  std::string name_;
  int value_;
};
