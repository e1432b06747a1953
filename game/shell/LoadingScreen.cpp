// The loading screen's picture.
#include "LoadingScreen.h"

#include "GameGlobals.h"
#include "MenuPaths.h"

// Builds a menu window with a background taken from the language's own folder. The constructor
// applies table entry 0, so a picture is chosen before any language switch.
LoadingScreen::LoadingScreen(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                             int height)
    : MenuWindow(manager, device, name, width, height, "") {
  SetLanguage(LanguageNames[0]);
}

void LoadingScreen::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  SetBackground(MenuFile(LanguageMenuFolder(language, "LoadingScreen"), "background.png"));
  AdjustLayout();
}
