// The save screen.
#pragma once

#include "SlotsWindow.h"

// Adds only a constructor; the slot handling is the base's, without tracking used slots.
class SaveWindow : public SlotsWindow {
 public:
  SaveWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
             int* saveSlot);
};
