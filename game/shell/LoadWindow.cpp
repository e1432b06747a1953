// The load screen's button rule.
#include "LoadWindow.h"

#include "GameGlobals.h"
#include "GfxImgListBox.h"

// Leaves the slot list to the base class and adds one rule: the load button is disabled at each
// show, then follows the used flag of the selected slot.
LoadWindow::LoadWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                       int height, int* loadSlot)
    : SlotsWindow(manager, device, name, width, height, loadSlot, "LoadWindow", "loadSlots", "btnLoad", "btnLoad") {
  SetLanguage(LanguageNames[0]);
}

void LoadWindow::OnShow() {
  SlotsWindow::OnShow();
  FindChild("btnLoad")->SetEnabled(false);
}

void LoadWindow::Update(Subject* changed) {
  SlotsWindow::Update(changed);
  if (changed != GetList()) return;
  const int selection = GetList()->GetSelection();
  // The range test guards the index into used_; outside it the button keeps its state.
  if (selection >= 0 && selection < kSlotCount) FindChild("btnLoad")->SetEnabled(used_[selection]);
}
