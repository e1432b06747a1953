// The options: interface language, music volume and the credits; OK keeps
// the volume in the settings record and Config.ini.
#pragma once

#include "MenuWindow.h"

class GameConfigIni;

class OptionsWindow : public MenuWindow {
 public:
  OptionsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                GameConfigIni* config);
  void SetLanguage(const std::string& language) override;
  // Offers the other language's button and shows the stored volume.
  void OnShow() override;

 private:
  GameConfigIni* config_;
};
