// The confirmations' buttons and pictures.
#include "ConfirmWindow.h"

#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "PlayWaveCommand.h"
#include "SetValCmd.h"
#include "SwitchWindowCmd.h"
#include "TripleCommand.h"

namespace {
constexpr int kButtonY = 260, kButtonWidth = 183, kButtonHeight = 64;
constexpr int kYesX = 85, kNoX = 332;
}  // namespace

ConfirmWindow::ConfirmWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                             int height, const std::string& screenFolder, bool* flag)
    : MenuWindow(manager, device, name, width, height, ""), screenFolder_(screenFolder) {
  // Captures by reference, which holds because it is called only inside this constructor. The flag
  // is written at a later click, so it must outlive the window. It is set before the switch to the
  // main menu, so the answer is there when that screen returns.
  auto answer = [&](bool value) {
    return new TripleCommand(new PlayWaveCommand(ClickSoundPath), new SetValCmd<bool>(flag, value),
                             new SwitchWindowCmd(manager, name, MainMenuName));
  };
  new GfxPushButton(device, this, "btnYes", kYesX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "", answer(true));
  // Refusing writes false rather than leaving the flag alone, which also clears a true left by an
  // earlier answer.
  new GfxPushButton(device, this, "btnCancel", kNoX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "",
                    answer(false));
  // Needs both buttons and screenFolder_ in place, since it looks up the former and builds the
  // background path from the latter.
  SetLanguage(LanguageNames[0]);
}

void ConfirmWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  SetBackground(MenuFile(LanguageMenuFolder(language, screenFolder_), "background.png"));
  const std::string common = LanguageMenuFolder(language, "Common");
  static_cast<GfxPushButton*>(FindChild("btnYes"))->SetImages(ButtonStateFiles(common, "btnYes"));
  // The refusing button is found as "btnCancel" but drawn with the "btnNo" pictures.
  static_cast<GfxPushButton*>(FindChild("btnCancel"))->SetImages(ButtonStateFiles(common, "btnNo"));
  AdjustLayout();
}
