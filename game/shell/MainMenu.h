// The main menu: new game, load, save, options and exit.
#pragma once

#include "MenuWindow.h"

class MainMenu : public MenuWindow {
 public:
  MainMenu(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height);
  void SetLanguage(const std::string& language) override;
};
