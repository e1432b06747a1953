// The options screen's controls and pictures.
#include "OptionsWindow.h"

#include "DuoCommand.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "GfxTrackBar.h"
#include "InitLangCommand.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "PlayWaveCommand.h"
#include "SwitchWindowCmd.h"
#include "TripleCommand.h"
#include "UpdateConfigCmd.h"

namespace {

// Builds the options controls without pictures, loads the pictures through SetLanguage, and brings
// the controls in line with the settings record when the screen is shown. The volume bar holds its
// own value: OK copies it into the record and writes the file, while cancel stores nothing, so the
// next OnShow puts the recorded volume back. Controls are found by name, so the names in the
// constructor, SetLanguage, OnShow and UpdateConfigCmd must match.
constexpr int kWideX = 115, kWideWidth = 267, kWideHeight = 44;
constexpr int kLanguageY = 165, kVolumeY = 295, kVolumeHeight = 40, kCreditsY = 405;
constexpr int kSliderWidth = 60, kSliderHeight = 48, kVolumeMargin = 60;
constexpr int kVolumeMinimum = 0, kVolumeMaximum = 100, kVolumeStep = 10;
constexpr int kButtonY = OptionsMenuButtonsY, kButtonWidth = 183, kButtonHeight = 64, kOkX = 205, kCancelX = 412;
constexpr int kEnglish = 0, kGerman = 1;

// Casts without a check: the name must belong to a GfxPushButton child, and the callers use the
// result without a null test.
GfxPushButton* Button(Window* w, const char* name) { return static_cast<GfxPushButton*>(w->FindChild(name)); }

}  // namespace

OptionsWindow::OptionsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                             int height, GameConfigIni* config)
    : MenuWindow(manager, device, name, width, height, ""), config_(config) {
  // Both language buttons take the same place; OnShow hides the one of the current language.
  auto* english = new GfxPushButton(device, this, "btnLangUS", kWideX, kLanguageY, kWideWidth, kWideHeight, "", "",
                                    "", "", nullptr);
  auto* german = new GfxPushButton(device, this, "btnLangDe", kWideX, kLanguageY, kWideWidth, kWideHeight, "", "",
                                   "", "", nullptr);
  // Set only now, because each command needs both buttons to exist.
  english->SetCommand(new InitLangCommand(manager, config, kEnglish, english, german));
  german->SetCommand(new InitLangCommand(manager, config, kGerman, german, english));
  // The bar's pictures are the same in every language: they load once.
  const std::string common = CommonMenuFolder();
  new GfxTrackBar(device, this, "musicVol", kWideX, kVolumeY, kWideWidth, kVolumeHeight,
                  MenuFile(common, "TrackbarNormal.png"), MenuFile(common, "TrackbarHot.png"),
                  MenuFile(common, "Slider.png"), true,
                  kSliderWidth, kSliderHeight, kVolumeMargin, kVolumeMargin, kVolumeMinimum, kVolumeMaximum,
                  kVolumeStep, false, nullptr);
  auto click = [] { return new PlayWaveCommand(ClickSoundPath); };
  new GfxPushButton(device, this, "btnCredits", kWideX, kCreditsY, kWideWidth, kWideHeight, "", "", "", "",
                    new DuoCommand(click(), new SwitchWindowCmd(manager, name, CreditsWinName)));
  // Click, store and switch run in that order, so the bar is read while its screen is still open.
  new GfxPushButton(device, this, "btnOK", kOkX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "",
                    new TripleCommand(click(), new UpdateConfigCmd(this, config),
                                      new SwitchWindowCmd(manager, name, MainMenuName)));
  new GfxPushButton(device, this, "btnCancel", kCancelX, kButtonY, kButtonWidth, kButtonHeight, "", "", "", "",
                    new DuoCommand(click(), new SwitchWindowCmd(manager, name, MainMenuName)));
  // Must come last, since it looks up the buttons made above. Inside a constructor the call
  // reaches this class's SetLanguage, not a further override.
  SetLanguage(LanguageNames[0]);
}

void OptionsWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  const std::string lang = LanguageMenuFolder(language, "OptionsWindow");
  const std::string langCommon = LanguageMenuFolder(language, "Common");
  const std::string common = CommonMenuFolder();
  SetBackground(MenuFile(lang, "background.png"));
  for (auto [button, picture] : {std::pair{"btnLangUS", "btnEnglish"}, std::pair{"btnLangDe", "btnGerman"}}) {
    auto files = ButtonStateFiles(common, picture);
    files[3].clear();  // no Disabled picture
    Button(this, button)->SetImages(files);
  }
  Button(this, "btnCredits")->SetImages(ButtonStateFiles(lang, "btnCredits"));
  Button(this, "btnOK")->SetImages(ButtonStateFiles(langCommon, "btnAccept"));
  Button(this, "btnCancel")->SetImages(ButtonStateFiles(langCommon, "btnCancel"));
  // The new background is placed only by a layout.
  AdjustLayout();
}

void OptionsWindow::OnShow() {
  MenuWindow::OnShow();
  if (!config_) return;
  // With UILanguage 0 the English button hides and the German one shows; with 1 it is the other
  // way round.
  FindChild("btnLangUS")->SetVisible(config_->UILanguage != kEnglish);
  FindChild("btnLangDe")->SetVisible(config_->UILanguage != kGerman);
  static_cast<GfxTrackBar*>(FindChild("musicVol"))->SetValue(config_->MusicVolume);
}
