// A yes-or-no question over the main menu: the answer goes into a flag of the
// game manager and the main menu returns. The base of the new-game and exit
// confirmations.
#pragma once

#include "MenuWindow.h"

class ConfirmWindow : public MenuWindow {
 public:
  // screenFolder names the screen's picture folder in each language branch.
  ConfirmWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                const std::string& screenFolder, bool* flag);
  void SetLanguage(const std::string& language) override;

 private:
  std::string screenFolder_;
};
