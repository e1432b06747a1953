// The load screen: "btnLoad" is offered only for a slot that holds a game.
#pragma once

#include "SlotsWindow.h"

class LoadWindow : public SlotsWindow {
 public:
  LoadWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
             int* loadSlot);
  void OnShow() override;
  void Update(Subject* changed) override;

 protected:
  bool TracksUsedSlots() const override { return true; }
};
