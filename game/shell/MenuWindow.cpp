// Menu screens' shared base: registration, layout and language.
#include "MenuWindow.h"

#include "Command.h"
#include "GameGlobals.h"
#include "GfxButton.h"
#include "Image.h"
#include "MenuWinMgr.h"

// Registers a menu screen with its manager and lays it out as it is built, before the derived
// constructor has added any controls. Derived screens therefore lay out again once SetLanguage has
// loaded their pictures.
MenuWindow::MenuWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                       int height, const std::string& backgroundFile)
    : Window(device, nullptr, name, 0, 0, width, height, backgroundFile), manager_(manager) {
  if (manager) manager->AddWindow(this);
  MenuWindow::AdjustLayout();
}

void MenuWindow::AdjustLayout() { FitToScreen(DesignScreenWidth, DesignScreenHeight); }

void MenuWindow::SetLanguage(const std::string& language) { language_ = language; }

void MenuWindow::Tick(double) {}

bool MenuWindow::OnCancel() {
  auto* cancel = dynamic_cast<GfxButton*>(FindChild("btnCancel"));
  // A missing child, another kind of control or a button without a command gives false, so the
  // caller knows that nothing ran.
  if (!cancel || !cancel->GetCommand()) return false;
  cancel->GetCommand()->Execute();
  return true;
}

void MenuWindow::SetBackground(const std::string& file) {
  SetBackgroundImage(
      Image::CreateFromFile(GetDevice(), file, 0, 0, kBackgroundDepth, GetBaseWidth(), GetBaseHeight()));
}
