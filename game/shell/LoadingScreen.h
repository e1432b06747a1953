// The picture shown while a level loads.
#pragma once

#include "MenuWindow.h"

class LoadingScreen : public MenuWindow {
 public:
  LoadingScreen(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height);
  void SetLanguage(const std::string& language) override;
};
