// The hero confirmation's buttons and pictures.
#include "ConfirmCharWindow.h"

#include "CloseMenuCmd.h"
#include "CloseWindowCmd.h"
#include "DuoCommand.h"
#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "PlayWaveCommand.h"
#include "SetValCmd.h"
#include "SwitchWindowCmd.h"

namespace {
constexpr int kButtonY = 260, kButtonWidth = 183, kButtonHeight = 64;
constexpr int kYesX = 85, kNoX = 332;
}  // namespace

ConfirmCharWindow::ConfirmCharWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name,
                                     int width, int height, int* heroClass)
    : MenuWindow(manager, device, name, width, height, ""), heroClass_(heroClass) {
  // Has no command yet, because the hero class is known only when the screen opens; OnShow
  // supplies it.
  new GfxPushButton(device, this, "btnYes", kYesX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "", nullptr);
  // Going back plays the sound and switches screens without touching the hero class field.
  new GfxPushButton(device, this, "btnCancel", kNoX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "",
                    new DuoCommand(new PlayWaveCommand(ClickSoundPath),
                                   new SwitchWindowCmd(manager, name, ChooseCharWinName)));
  SetLanguage(LanguageNames[0]);
}

void ConfirmCharWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  SetBackground(MenuFile(LanguageMenuFolder(language, "ConfirmCharWindow"), "background.png"));
  const std::string common = LanguageMenuFolder(language, "Common");
  static_cast<GfxPushButton*>(FindChild("btnYes"))->SetImages(ButtonStateFiles(common, "btnYes"));
  // The child is called "btnCancel" but its pictures are those of "btnNo".
  static_cast<GfxPushButton*>(FindChild("btnCancel"))->SetImages(ButtonStateFiles(common, "btnNo"));
  AdjustLayout();
}

void ConfirmCharWindow::OnShow() {
  MenuWindow::OnShow();
  // The parameter is read now and fixed into the command, so the chain must be built anew on each
  // show: opened with 2, a click on "btnYes" writes 2 through heroClass_. The class is stored
  // before the screen closes and the menus hide, so it is in place once the game runs on. The int
  // behind heroClass_ must outlive this window.
  auto* chain = new MultiCommand;
  chain->Add(new PlayWaveCommand(ClickSoundPath));
  chain->Add(new SetValCmd<int>(heroClass_, GetParameter()));
  chain->Add(new CloseWindowCmd(GetManager(), GetName()));
  chain->Add(new CloseMenuCmd(GetManager()));
  static_cast<GfxPushButton*>(FindChild("btnYes"))->SetCommand(chain);
}
