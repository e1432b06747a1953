// The whole game's data laid out in a folder as scripts/run-game.sh lays out
// its data folder (the demo data and the menu art made by the build), and a
// person turning the story's pages and answering the hero choice: shared by
// the whole-game tests and the demo level's benchmark.
#pragma once

#include <dinput.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameGlobals.h"
#include "ItemManager.h"
#include "MenuWinMgr.h"
#include "Window.h"
#include "kxp/input_test.h"

namespace kxtest {

// The folder an environment variable names, else `fallback`.
inline std::filesystem::path BuildFolder(const char* variable, const std::filesystem::path& fallback = {}) {
  const char* v = std::getenv(variable);
  return v ? std::filesystem::path(v) : fallback;
}

// The tree's folders made under `to` and its files linked there; names
// already there stay.
inline void LinkTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(e.path(), from);
    if (e.is_directory())
      fs::create_directories(target);
    else if (!fs::exists(target))
      fs::create_symlink(fs::absolute(e.path()), target);
  }
}

// Links or copies the demo data (`demo`) and the menu art (`art`) into
// `folder`; Config.ini is copied, so a caller may change it. Returns why it
// could not, or an empty string.
inline std::string LayOutDemoGame(const std::filesystem::path& folder, const std::filesystem::path& art,
                                   const std::filesystem::path& demo) {
  namespace fs = std::filesystem;
  if (!fs::exists(art / "Gfx")) return "no menu art at " + art.string();
  if (!fs::exists(demo / "Data")) return "no demo data at " + demo.string();
  std::error_code ec;
  // Pictures from both, the spells' model from the demo data.
  LinkTree(art / "Gfx", folder / "Gfx");
  LinkTree(demo / "Gfx", folder / "Gfx");
  // The story dialogs' frames, portraits and pages of text, and their voices.
  LinkTree(art / "Dialogs", folder / "Dialogs");
  LinkTree(demo / "Dialogs", folder / "Dialogs");
  // The click sound and the level sounds share the audio folder.
  fs::copy(art / "Audio", folder / "Audio", fs::copy_options::recursive, ec);
  if (!ec) fs::copy(demo / "Audio", folder / "Audio", fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  // The movies, the levels, the soundtrack and the indoor level's pictures.
  for (const char* name : {"Video", "Levels", "Sound", "leveltex"})
    if (!ec) fs::create_directory_symlink(demo / name, folder / name, ec);
  if (!ec) fs::copy(demo / "Data", folder / "Data", fs::copy_options::recursive, ec);
  if (!ec) fs::copy(demo / "SavedGames", folder / "SavedGames", fs::copy_options::recursive, ec);
  if (!ec) fs::copy_file(demo / "Config.ini", folder / "Config.ini", ec);
  return ec ? "cannot lay out the game in " + folder.string() + ": " + ec.message() : std::string();
}

// A person turning a story dialog's pages with space, called at every
// picture: pressed at one, released at the next, while a page shows (a press
// during a fade turns nothing).
// `spaceDown` is the key as the person holds it.
inline void TurnDialogPages(bool& spaceDown) {
  const bool press = Router.Dialogs.IsRunning() && !Router.Dialogs.GetFader() && !spaceDown;
  if (press != spaceDown) kxp::inputtest::SetKey(DIK_SPACE, press);
  spaceDown = press;
}

// A person at the hero choice, called at every picture: clicks the hero's
// button (`heroButton`) on the choice, then "btnYes" on the confirmation, as
// the game's poller sends clicks.
inline void AnswerHeroChoice(MenuWinMgr* menus, const std::string& heroButton) {
  const Window* active = menus && menus->IsShown() ? menus->GetActiveWindow() : nullptr;
  if (!active) return;
  const char* button = active->GetName() == ChooseCharWinName    ? heroButton.c_str()
                       : active->GetName() == ConfirmCharWinName ? "btnYes"
                                                                 : nullptr;
  const Window* control = button ? active->FindChild(button) : nullptr;
  if (!control) return;
  const auto x = static_cast<int>(control->GetScreenX() + control->GetWidth() * 0.5f);
  const auto y = static_cast<int>(control->GetScreenY() + control->GetHeight() * 0.5f);
  menus->HandleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  menus->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  menus->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

}  // namespace kxtest
