// Asks before quitting; the answer goes into the quit flag.
#pragma once

#include "ConfirmWindow.h"

class ConfirmExitWindow : public ConfirmWindow {
 public:
  ConfirmExitWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                    bool* flag)
      : ConfirmWindow(manager, device, name, width, height, "ConfirmExitWindow", flag) {}
};
