// Asks before a new game; the answer goes into the new-game flag.
#pragma once

#include "ConfirmWindow.h"

class ConfirmNewWindow : public ConfirmWindow {
 public:
  ConfirmNewWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                    bool* flag)
      : ConfirmWindow(manager, device, name, width, height, "ConfirmNewWindow", flag) {}
};
