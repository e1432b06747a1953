// The main menu's buttons and pictures.
#include "MainMenu.h"

#include "DuoCommand.h"
#include "GameGlobals.h"
#include "GfxPushButton.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "OpenWindowCmd.h"
#include "PlayWaveCommand.h"
#include "SwitchWindowCmd.h"

namespace {

// Builds five buttons from one table, each with a command that pairs a click sound with opening or
// switching a window. The constructor creates the buttons without pictures; SetLanguage then finds
// each by name and gives it the pictures of the language.
constexpr int kButtonX = 572, kButtonWidth = 183, kButtonHeight = 64;
struct MainButton {
  const char* name;
  const char* pictures;
  int y;
};
// Row i goes with commands[i] in the constructor, so both must keep the same order. Rows lie 80
// apart, which leaves 16 pixels between buttons 64 high.
const MainButton kButtons[] = {{"btnNew", "btnNew", 180},
                               {"btnLoad", "btnLoad", 260},
                               {"btnSave", "btnSave", 340},
                               {"btnOptions", "btnOptions", 420},
                               {"btnExit", "btnQuit", 500}};

}  // namespace

MainMenu::MainMenu(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height)
    : MenuWindow(manager, device, name, width, height, "") {
  // Makes a new sound command at each call, so no two buttons share one.
  auto click = [] { return new PlayWaveCommand(ClickSoundPath); };
  Command* commands[] = {
      new DuoCommand(click(), new OpenWindowCmd(manager, ConfirmNewWinName, 0)),
      new DuoCommand(click(), new SwitchWindowCmd(manager, name, LoadMenuName)),
      new DuoCommand(click(), new SwitchWindowCmd(manager, name, SaveMenuName)),
      new DuoCommand(click(), new SwitchWindowCmd(manager, name, OptionsMenuName)),
      new DuoCommand(click(), new OpenWindowCmd(manager, ConfirmExitWinName, 0)),
  };
  for (size_t i = 0; i < std::size(kButtons); ++i)
    new GfxPushButton(device, this, kButtons[i].name, kButtonX, kButtons[i].y, kButtonWidth, kButtonHeight, "", "",
                      "", "", commands[i]);
  // The game manager enables saving while a level runs.
  FindChild("btnSave")->SetEnabled(false);
  // Must follow the creation of the buttons, because SetLanguage uses each one it looks up without
  // a null check.
  SetLanguage(LanguageNames[0]);
}

void MainMenu::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  // The background comes from the common folder and is the same in every language; only the button
  // pictures differ.
  SetBackground(MenuFile(CommonMenuFolder("MainMenu"), "background.png"));
  const std::string folder = LanguageMenuFolder(language, "MainMenu");
  for (const MainButton& b : kButtons)
    static_cast<GfxPushButton*>(FindChild(b.name))->SetImages(ButtonStateFiles(folder, b.pictures));
  AdjustLayout();
}
