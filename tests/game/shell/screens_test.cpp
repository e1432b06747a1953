// The menu screens built from the generated art: pictures in both languages,
// button states, the screen chains and their fields, the options, the hero
// choice, Escape, and input arriving through the platform's pump.
#include "ArtColours.h"
#include "GfxPushButton.h"
#include "GfxTrackBar.h"
#include "GameGlobals.h"
#include "IOArchive.h"
#include "Image.h"
#include "menu_fixture.h"

namespace {

using namespace menuart;

using ScreensSize = MenuSizeTest;

TEST_P(ScreensSize, EveryScreenBuildsFromTheArtInBothLanguages) {
  BuildScreens();
  // German comes first and English last, so the checks after the loop run with the menus back in
  // English.
  for (int index : {1, 0}) {
    mgr->SetLanguageIndex(index);
    for (auto& [name, screen] : mgr->GetWindows()) {
      SCOPED_TRACE(name + " " + LanguageNames[index]);
      EXPECT_NE(screen->GetBackground(), nullptr);
      // The layout is designed 800 wide: a window of 1024 gives a scale of 1.28.
      EXPECT_FLOAT_EQ(screen->GetScaleX(), width_ / 800.0f);
      for (auto& [childName, child] : screen->GetChildren())
        if (auto* b = dynamic_cast<GfxPushButton*>(child)) {
          // The button is enabled for the query so that its enabled picture is the one tested. Its
          // own setting is put back afterwards, because the check of "btnSave" below depends on
          // it.
          const bool wasEnabled = b->IsEnabled();
          b->SetEnabled(true);
          EXPECT_NE(b->GetStateImage(), nullptr) << childName;
          b->SetEnabled(wasEnabled);
        }
    }
  }
  EXPECT_EQ(static_cast<CreditsWindow*>(mgr->FindWindow(CreditsWinName))->GetPages().Count(), 3);
  EXPECT_FALSE(Child(MainMenuName, "btnSave")->IsEnabled());
  // A dialogue keeps its design size scaled per axis, centred.
  Window* confirm = mgr->FindWindow(ConfirmNewWinName);
  // At 1024 wide the dialogue becomes 600 x 1.28 = 768 wide and starts at x (1024 - 768) / 2 =
  // 128; at 800 it stays 600 wide and starts at 100.
  EXPECT_FLOAT_EQ(confirm->GetWidth(), 600 * width_ / 800.0f);
  EXPECT_FLOAT_EQ(confirm->GetX(), (width_ - 600 * width_ / 800.0f) / 2);
}

TEST_P(ScreensSize, ButtonsShowTheirStatesAndNewGameAsksOverTheMenu) {
  BuildScreens();
  // The point lies 8 design pixels inside the button's top left corner. Expected colours are
  // masked to their low 24 bits, without alpha, to match what Shot returns.
  const POINT onNew = At(572 + 8, 180 + 8);
  EXPECT_EQ(Shot(onNew), kButton[kEnglish][kNormal] & 0xFFFFFF);
  Move(onNew);
  EXPECT_EQ(Shot(onNew), kButton[kEnglish][kHot] & 0xFFFFFF);
  // Press and release are sent apart so that the pushed picture can be seen in between. The
  // dialogue is checked for after the release.
  mgr->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onNew.x, onNew.y));
  EXPECT_EQ(Shot(onNew), kButton[kEnglish][kPushed] & 0xFFFFFF);
  EXPECT_EQ(Shot(At(572 + 8, 340 + 8)), kButton[kEnglish][kDisabled] & 0xFFFFFF);  // btnSave
  mgr->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(onNew.x, onNew.y));

  ASSERT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(ConfirmNewWinName));
  // The two extra arguments give the dialogue's design size, so the point is measured from the
  // centred dialogue's corner and not from the screen's.
  EXPECT_EQ(Shot(At(300, 200, 600, 400)), kBackground[kEnglish] & 0xFFFFFF);
  EXPECT_EQ(Shot(At(20, 300)), kMainBackground & 0xFFFFFF);  // the menu beside it

  Click(At(85 + 90, 260 + 32, 600, 400));  // btnYes
  EXPECT_TRUE(fields.newGame);
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(MainMenuName));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensSize,
                         ::testing::Values(std::pair<UINT, UINT>{800, 600}, std::pair<UINT, UINT>{1024, 768}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the size
                           // is joined with an "x", as in "1024x768".
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

using Screens = MenuTest;

TEST_F(Screens, EscapeRunsTheCancelButtonsCommand) {
  BuildScreens();
  EXPECT_FALSE(mgr->OnCancel());  // the main menu has none
  struct {
    const char* open;
    bool Fields::*flag;
  } confirmations[] = {{"scrConfirmExitWin", &Fields::quit}, {"scrConfirmNewWin", &Fields::newGame}};
  for (auto& c : confirmations) {
    // The flag is set first, so finding it false afterwards proves that the cancel command wrote
    // it; a default of false would prove nothing.
    fields.*c.flag = true;
    mgr->OpenWindow(c.open);
    EXPECT_TRUE(mgr->OnCancel()) << c.open;
    EXPECT_FALSE(fields.*c.flag) << c.open;
    EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(MainMenuName));
  }
  const struct {
    const std::string& screen;
    const std::string& back;
  } backs[] = {{OptionsMenuName, MainMenuName}, {CreditsWinName, OptionsMenuName}, {LoadMenuName, MainMenuName},
               {SaveMenuName, MainMenuName}, {ConfirmCharWinName, ChooseCharWinName}};
  // Screens are opened directly, not through their usual chain. Credits is opened from the main
  // menu here and must still lead back to the options, so the target belongs to the screen and is
  // not the one shown before.
  for (auto& b : backs) {
    mgr->OpenWindow(b.screen);
    EXPECT_TRUE(mgr->OnCancel()) << b.screen;
    EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(b.back)) << b.screen;
  }
  mgr->OpenWindow(ChooseCharWinName);
  EXPECT_FALSE(mgr->OnCancel());
}

TEST_F(Screens, OptionsSwitchTheLanguageAndKeepTheVolumeOnlyOnOk) {
  config.UILanguage = 0;
  config.MusicVolume = 70;
  BuildScreens();
  Click(At(572 + 90, 420 + 32));  // btnOptions
  ASSERT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(OptionsMenuName));
  // Only the language not in use is offered, so the two buttons trade visibility after the switch.
  EXPECT_FALSE(Child(OptionsMenuName, "btnLangUS")->IsVisible());
  EXPECT_TRUE(Child(OptionsMenuName, "btnLangDe")->IsVisible());
  auto* volume = Child<GfxTrackBar>(OptionsMenuName, "musicVol");
  EXPECT_EQ(volume->GetValue(), 70);

  Click(At(115 + 100, 165 + 20));  // btnLangDe
  for (auto& [name, screen] : mgr->GetWindows())
    EXPECT_EQ(static_cast<MenuWindow*>(screen)->GetLanguage(), "German") << name;
  // The default of -1 makes a missing key fail. The language is stored as soon as its button is
  // clicked, without waiting for OK.
  EXPECT_EQ(GetPrivateProfileIntA("Control", "UILanguage", -1, ConfigFileName.c_str()), 1);
  EXPECT_TRUE(Child(OptionsMenuName, "btnLangUS")->IsVisible());
  EXPECT_FALSE(Child(OptionsMenuName, "btnLangDe")->IsVisible());
  EXPECT_EQ(Shot(At(412 + 8, 504 + 8)), kButton[kGerman][kNormal] & 0xFFFFFF);

  // Drag the volume to 40 and keep it: x 115 + 60 + 60 is 40.8 % of the travel.
  const POINT from = At(115 + 60 + 100, 295 + 20), to = At(115 + 60 + 60, 295 + 20);
  // The slider's travel is 147 wide and starts at 60. The press lands 100 along it, close to where
  // 70 sits at about 103.
  Move(from);
  mgr->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  Move(to);
  mgr->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  // 60 of 147 is 40.8 percent, and the fraction is dropped.
  EXPECT_EQ(volume->GetValue(), 40);
  Click(At(205 + 90, 504 + 32));  // btnOK
  EXPECT_EQ(config.MusicVolume, 40);
  EXPECT_EQ(GetPrivateProfileIntA("Sound", "MusicVolume", -1, ConfigFileName.c_str()), 40);
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(MainMenuName));

  mgr->OpenWindow(OptionsMenuName);
  // This moves the slider to the far end of its travel without saving. Cancel must leave the
  // configuration at 40, and reopening the screen must load that value over the abandoned one.
  volume->SetValueFromPoint(60 + 147, 0);
  Click(At(412 + 90, 504 + 32));  // btnCancel
  EXPECT_EQ(config.MusicVolume, 40);
  mgr->OpenWindow(OptionsMenuName);
  EXPECT_EQ(volume->GetValue(), 40);
}

TEST_F(Screens, HeroChoiceOffersTheEnabledHeroesAndConfirms) {
  {
    // Only heroes of the rule file can be enabled.
    TextFileIOArchive file("Heroes.desc");
    // Sections are named by class number, from "0" up, and the file has to be written before Load
    // reads it below.
    Section* list = file.root->AddSection("HeroesList");
    for (int i = 0; i < HeroClassCount; ++i) list->AddSection(std::to_string(i))->AddString("HeroName", HeroClassNames[i]);
    file.Write();
  }
  heroes.Load("Heroes.desc", false);
  // The Warrior alone is enabled, before the screen opens, which leaves the three other buttons
  // disabled.
  heroes.EnableHero("Warrior", true);
  BuildScreens();
  mgr->OpenWindow(ChooseCharWinName);
  for (const char* b : {"btnPrince", "btnShifter", "btnPrincess"}) EXPECT_FALSE(Child(ChooseCharWinName, b)->IsEnabled()) << b;
  EXPECT_TRUE(Child(ChooseCharWinName, "btnWarrior")->IsEnabled());
  EXPECT_EQ(Shot(At(42 + 8, 128 + 8)), kHeroButton[kDisabled] & 0xFFFFFF);

  // Hovering swaps the empty tip for the hero's own; leaving the button for a bare corner swaps
  // them back.
  Move(At(225 + 80, 128 + 100));
  EXPECT_TRUE(Child(ChooseCharWinName, "tipWarrior")->IsVisible());
  EXPECT_FALSE(Child(ChooseCharWinName, "tipEmpty")->IsVisible());
  EXPECT_EQ(Shot(At(272 + 8, 500 + 8)), kTip[kEnglish] & 0xFFFFFF);
  Move(At(10, 10));
  EXPECT_FALSE(Child(ChooseCharWinName, "tipWarrior")->IsVisible());
  EXPECT_TRUE(Child(ChooseCharWinName, "tipEmpty")->IsVisible());
  Click(At(42 + 80, 128 + 100));  // the disabled Prince: nothing
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(ChooseCharWinName));

  Click(At(225 + 80, 128 + 100));
  ASSERT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(ConfirmCharWinName));
  // The parameter carries the chosen class to the confirmation, and the same 1 must arrive in
  // fields.heroClass after Yes.
  EXPECT_EQ(mgr->GetActiveWindow()->GetParameter(), 1);
  Click(At(332 + 90, 260 + 32, 600, 400));  // btnCancel: back to the choice
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(ChooseCharWinName));
  // Going through the choice a second time checks that Yes still passes on the hero after a
  // cancelled confirmation.
  Click(At(225 + 80, 128 + 100));  // shown again: "btnYes" rebuilt
  Click(At(85 + 90, 260 + 32, 600, 400));
  EXPECT_EQ(fields.heroClass, 1);
  // Confirming closes the menus altogether instead of returning to an earlier screen.
  EXPECT_FALSE(mgr->IsShown());
  EXPECT_FALSE(mgr->FindWindow(ConfirmCharWinName)->IsVisible());
}

TEST_F(Screens, CreditsTurnTheirPagesWhileShown) {
  BuildScreens();
  mgr->OpenWindow(OptionsMenuName);
  Click(At(115 + 100, 405 + 20));  // btnCredits
  auto* credits = static_cast<CreditsWindow*>(mgr->FindWindow(CreditsWinName));
  ASSERT_EQ(mgr->GetActiveWindow(), credits);
  EXPECT_EQ(credits->GetPages().GetCurrentIndex(), 0);
  // 51 frames of fade-in, 180 ticks on the page, 51 frames out, then page 2.
  for (int i = 0; i < 51 + 180 + 51 + 1; ++i) mgr->Update(1);
  // That was 283 updates: 282 use up the first page's fade-in, hold and fade-out, and the last one
  // turns to index 1.
  EXPECT_EQ(credits->GetPages().GetCurrentIndex(), 1);
  EXPECT_EQ(Shot(At(80 + 10, 100 + 10)), kBackground[kEnglish] & 0xFFFFFF) << "the new page starts transparent";
  // Another 51 updates complete the new page's fade-in, so its own colour replaces the background
  // at the same point.
  for (int i = 0; i < 51; ++i) mgr->Update(1);
  EXPECT_EQ(Shot(At(80 + 10, 100 + 10)), kCreditsPage[kEnglish] & 0xFFFFFF);
  Click(At(308 + 90, 512 + 32));
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(OptionsMenuName));
  // Leaving the screen puts the pages back to the first, so the next visit does not resume midway.
  EXPECT_EQ(credits->GetPages().GetCurrentIndex(), 0);
}

// Without any art every screen still builds, draws and answers.
class ScreensWithoutArt : public MenuTest {
 protected:
  // The last argument leaves out the generated art; the window keeps the design size, so the scale
  // is 1.
  void SetUp() override { SetUpAt(800, 600, false); }
};

TEST_F(ScreensWithoutArt, ScreensStayUsable) {
  BuildScreens();
  EXPECT_EQ(mgr->FindWindow(MainMenuName)->GetBackground(), nullptr);
  EXPECT_EQ(static_cast<CreditsWindow*>(mgr->FindWindow(CreditsWinName))->GetPages().Count(), 0);
  // The click must land although the button has no picture, so its area cannot depend on loaded
  // art.
  Click(At(572 + 90, 180 + 32));
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(ConfirmNewWinName));
  EXPECT_TRUE(mgr->OnCancel());
  // Each screen is opened and given one frame, so one that needs a picture to draw would fail
  // here. With nothing to paint, the middle of the window stays black.
  for (auto& [name, screen] : mgr->GetWindows()) {
    mgr->OpenWindow(name);
    mgr->Update(1);
    EXPECT_EQ(Shot(At(400, 300)), 0u) << name;
  }
}

// --- Input through the platform ---

TEST_F(Screens, OptionsOpenBySdlMouseEventsThroughThePump) {
  // The other tests hand messages straight to the manager. Here an SDL click is queued for a real
  // window and has to come through the pump, which also tests the translation of its coordinates.
  BuildScreens();
  {
    InputWindow window(mgr);
    ASSERT_TRUE(window.hwnd);
    const POINT p = At(572 + 90, 420 + 32);
    PushSdlClick(window.hwnd, p.x, p.y);
    PumpMessages();
  }
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(OptionsMenuName));
}

}  // namespace
