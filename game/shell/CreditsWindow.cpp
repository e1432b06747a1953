// The credits screen's pages and button.
#include "CreditsWindow.h"

#include <cstdio>

#include "DuoCommand.h"
#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "PlayWaveCommand.h"
#include "SwitchWindowCmd.h"

namespace {
constexpr double kPageTicks = 180;  // 3 seconds at 60 ticks a second
constexpr int kFadeStep = 5;
constexpr float kPagesX = 80, kPagesY = 100, kPagesDepth = 0.9f;
constexpr float kPageWidth = 380, kPageHeight = 440;
constexpr int kButtonX = CreditsCancelX, kButtonY = CreditsCancelY, kButtonWidth = 183, kButtonHeight = 64;
}  // namespace

CreditsWindow::CreditsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                             int height)
    : MenuWindow(manager, device, name, width, height, ""), pages_(device, kPageTicks) {
  pages_.SetFade(true, kFadeStep);
  pages_.SetPosition(kPagesX, kPagesY, kPagesDepth);
  new GfxPushButton(device, this, "btnCancel", kButtonX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "",
                    new DuoCommand(new PlayWaveCommand(ClickSoundPath),
                                   new SwitchWindowCmd(manager, name, OptionsMenuName)));
  // The button must exist by now, as SetLanguage looks it up; this call also loads the first set
  // of pages.
  SetLanguage(LanguageNames[0]);
}

void CreditsWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  const std::string lang = LanguageMenuFolder(language, "CreditsWindow");
  SetBackground(MenuFile(lang, "background.png"));
  static_cast<GfxPushButton*>(FindChild("btnCancel"))
      ->SetImages(ButtonStateFiles(LanguageMenuFolder(language, "Common"), "btnAccept"));
  // AddFile adds to the list, so the former language's pages have to go first.
  pages_.Clear();
  // The first file that fails to load ends the list, so the numbering must have no gap: with 01,
  // 02 and 04 present, only two pages are shown. Numbers below 10 need their leading zero, as in
  // "Credits 01.tga".
  for (int page = 1;; ++page) {
    char file[32];
    std::snprintf(file, sizeof(file), "Credits %02d.tga", page);
    if (!pages_.AddFile(MenuFile(lang, file), kPageWidth, kPageHeight)) break;
  }
  AdjustLayout();
}

void CreditsWindow::OnShow() {
  MenuWindow::OnShow();
  // Each showing begins at page one with alpha 0, so that page fades in instead of appearing at
  // once.
  pages_.SetCurrent(0);
  pages_.SetAlpha(0);
  pages_.SetAutoAdvance(true);
}

void CreditsWindow::OnHide() {
  pages_.SetAutoAdvance(false);
  // Goes back to the first page, or to -1 when no page was loaded, since index 0 would then name
  // nothing.
  pages_.SetCurrent(pages_.Count() > 0 ? 0 : -1);
}

void CreditsWindow::Tick(double frameTime) { pages_.Update(frameTime); }

void CreditsWindow::SetScale(float sx, float sy) {
  MenuWindow::SetScale(sx, sy);
  // Passes on the scale the window itself reports after the base call, so pages and window stay in
  // step.
  pages_.SetScale(GetScaleX(), GetScaleY());
}

void CreditsWindow::Draw() {
  MenuWindow::Draw();
  // Drawn after the window, whose background would otherwise be painted later than the pages.
  pages_.Draw();
}
