// Confirms the hero chosen: stores its class in the game manager's field and
// hides the menus, or goes back to the choice.
#pragma once

#include "MenuWindow.h"

class ConfirmCharWindow : public MenuWindow {
 public:
  ConfirmCharWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                    int* heroClass);
  void SetLanguage(const std::string& language) override;
  // Rebuilds "btnYes" for the class its opener stored in the parameter.
  void OnShow() override;

 private:
  int* heroClass_;
};
