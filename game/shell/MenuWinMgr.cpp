// The menu window manager: language switching, the screens' frame step and
// Escape.
#include "MenuWinMgr.h"

#include "GameGlobals.h"
#include "MenuWindow.h"

// Hands a language change to every menu window held, but Escape and the frame step to the active
// window alone. Windows of other classes get neither language nor step.
void MenuWinMgr::SetLanguage(const std::string& language) {
  for (auto& [name, window] : GetWindows())
    if (auto* screen = dynamic_cast<MenuWindow*>(window)) screen->SetLanguage(language);
}

void MenuWinMgr::SetLanguageIndex(int index) {
  if (index < 0 || index >= LanguageCount) index = 0;
  SetLanguage(LanguageNames[index]);
}

bool MenuWinMgr::OnCancel() {
  Window* active = GetActiveWindow();
  return active ? active->OnCancel() : false;
}

void MenuWinMgr::Update(double frameTime) {
  // The cast of a null pointer is null, so nothing is stepped without an active window.
  if (auto* screen = dynamic_cast<MenuWindow*>(GetActiveWindow())) screen->Tick(frameTime);
}
