// Menu screens' shared base: registration, layout and language.
#include "MenuWindow.h"

#include "GameGlobals.h"
#include "MenuWinMgr.h"

MenuWindow::MenuWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                       int height, const std::string& backgroundFile)
    : Window(device, nullptr, name, 0, 0, width, height, backgroundFile), manager_(manager) {
  if (manager) manager->AddWindow(this);
  MenuWindow::AdjustLayout();
}

void MenuWindow::AdjustLayout() { FitToScreen(DesignScreenWidth, DesignScreenHeight); }

void MenuWindow::SetLanguage(const std::string& language) { language_ = language; }

void MenuWindow::Tick(double) {}
