// The hero choice's buttons, tips and pictures.
#include "ChooseCharWindow.h"

#include "DuoCommand.h"
#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "HeroesManager.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "OpenWindowCmd.h"
#include "PlayWaveCommand.h"

namespace {

// The hero buttons in kHeroes start 183 apart and are 167 wide, which leaves a gap of 16: the
// first covers 42 to 209 and the next starts at 225.
constexpr int kHeroY = 128, kHeroWidth = 167, kHeroHeight = 357;
constexpr int kTipX = 272, kTipY = 500, kTipWidth = 256, kTipHeight = 89;
const char* const kScreenFolder = "ChooseCharWindow";

// In hero class order (0 Prince, 1 Warrior, 2 ShapeShifter, 3 Princess).
struct Hero {
  const char* button;
  int x;
  const char* tip;
  const char* tipPicture;
};
// The index is the hero class passed on by the click and the index into HeroClassNames, so rows
// must keep the class order. A button's name is also the stem of its picture files, while the tip
// picture is named apart: "btnShifter" goes with "btnShapeShifter.tga".
const Hero kHeroes[HeroClassCount] = {{"btnPrince", 42, "tipPrince", "btnPrince.tga"},
                                      {"btnWarrior", 225, "tipWarrior", "btnWarrior.tga"},
                                      {"btnShifter", 408, "tipShifter", "btnShapeShifter.tga"},
                                      {"btnPrincess", 591, "tipPrincess", "btnPrincess.tga"}};
const char* const kEmptyTip = "tipEmpty";

// The cast is unchecked, so the name must belong to a push button that is a child of the window.
GfxPushButton* Button(Window* w, const char* name) { return static_cast<GfxPushButton*>(w->FindChild(name)); }

}  // namespace

ChooseCharWindow::ChooseCharWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name,
                                   int width, int height, HeroesManager* heroes)
    : MenuWindow(manager, device, name, width, height, ""), heroes_(heroes) {
  for (int c = 0; c < HeroClassCount; ++c) {
    // The click sound runs first, then the confirmation opens with c, which ConfirmCharWindow
    // reads back as its parameter: the Warrior button passes 1.
    auto* b = new GfxPushButton(device, this, kHeroes[c].button, kHeroes[c].x, kHeroY, kHeroWidth, kHeroHeight, "",
                                "", "", "",
                                new DuoCommand(new PlayWaveCommand(ClickSoundPath),
                                               new OpenWindowCmd(manager, ConfirmCharWinName, c)));
    b->SetParameter(c);
    new GfxPushButton(device, this, kHeroes[c].tip, kTipX, kTipY, kTipWidth, kTipHeight, "", "", "", "", nullptr);
    // A tip is a push button used only as a picture: it has no command and is disabled. The tips
    // share one rectangle, so just one may be visible at a time.
    FindChild(kHeroes[c].tip)->SetEnabled(false);
  }
  shownTip_ = new GfxPushButton(device, this, kEmptyTip, kTipX, kTipY, kTipWidth, kTipHeight, "", "", "", "", nullptr);
  shownTip_->SetEnabled(false);
  // Comes last because it finds the children by name and gives them their pictures; until then
  // their picture names are empty.
  SetLanguage(LanguageNames[0]);
}

void ChooseCharWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  const std::string lang = LanguageMenuFolder(language, kScreenFolder);
  const std::string common = CommonMenuFolder(kScreenFolder);
  SetBackground(MenuFile(lang, "background.png"));
  for (const Hero& h : kHeroes) {
    // Hero buttons take their pictures from the common folder and look alike in each language;
    // tips and background come from the language's own folder.
    Button(this, h.button)->SetImages(ButtonStateFiles(common, h.button, ".png"));
    const std::string tip = MenuFile(lang, h.tipPicture);
    // The same file fills the four picture slots, so a disabled tip looks no different from an
    // enabled one.
    Button(this, h.tip)->SetImages(tip, tip, tip, tip);
    FindChild(h.tip)->SetVisible(false);
  }
  const std::string empty = MenuFile(common, "btnEmpty.png");
  Button(this, kEmptyTip)->SetImages(empty, empty, empty, empty);
  // With the hero tips hidden, the empty tip is the one shown.
  shownTip_ = FindChild(kEmptyTip);
  shownTip_->SetVisible(true);
  AdjustLayout();
}

void ChooseCharWindow::OnShow() {
  // Without a heroes manager the whole row is disabled, as the null test comes before the lookup.
  for (int c = 0; c < HeroClassCount; ++c)
    FindChild(kHeroes[c].button)->SetEnabled(heroes_ && heroes_->IsHeroEnabled(HeroClassNames[c]));
}

// The old tip is hidden before the new one is shown. With the order reversed, a hover that leads
// to the same tip again would end with it hidden. No hover, or a hover over something other than a
// hero button, falls back to the empty tip.
void ChooseCharWindow::OnHoverChanged(Window* hover) {
  if (shownTip_) shownTip_->SetVisible(false);
  shownTip_ = FindChild(kEmptyTip);
  for (const Hero& h : kHeroes)
    if (hover && hover == FindChild(h.button)) shownTip_ = FindChild(h.tip);
  if (shownTip_) shownTip_->SetVisible(true);
}
