// The menu screens built as the game builds them, on a headless device, in a
// temporary start folder that holds the generated menu art; mouse messages in
// design-screen coordinates.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AudioMgr.h"
#include "ChooseCharWindow.h"
#include "ConfirmCharWindow.h"
#include "ConfirmExitWindow.h"
#include "ConfirmNewWindow.h"
#include "CreditsWindow.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "HeroesManager.h"
#include "KX_Init.h"
#include "LoadWindow.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "OptionsWindow.h"
#include "SaveWindow.h"
#include "ui_fixture.h"

// The generated art (made by the build; see KX_MENU_ART).
inline std::filesystem::path MenuArtFolder() {
  const char* art = std::getenv("KX_MENU_ART");
  return art ? std::filesystem::path(art) : std::filesystem::path();
}

class MenuTest : public UiTest {
 protected:
  // The game manager's fields the screens write.
  struct Fields {
    bool newGame = false, quit = false;
    int loadSlot = -1, saveSlot = -1, heroClass = -1;
  };

  void SetUp() override { SetUpAt(800, 600, true); }
  void SetUpAt(UINT width, UINT height, bool withArt) {
    TempFolderTest::SetUp();
    width_ = width;
    height_ = height;
    if (withArt) {
      const auto art = MenuArtFolder();
      ASSERT_TRUE(std::filesystem::exists(art / "Gfx")) << "no menu art at " << art;
      std::filesystem::create_directory_symlink(art / "Gfx", dir_ / "Gfx");
      std::filesystem::create_directory_symlink(art / "Audio", dir_ / "Audio");
    }
    KX_InitPath((dir_ / "TaleOfVarn.exe").c_str());
    Open(width, height);
  }
  void TearDown() override {
    delete mgr;
    mgr = nullptr;
    // A language button loads the game's sounds in its language.
    AudioManager.Shutdown();
    AudioManager.SetLanguage("English");
    KX_InitPath((old_ / "TaleOfVarn.exe").c_str());
    UiTest::TearDown();
  }

  // The screens in the game's order, the language of the record, the main
  // menu open.
  void BuildScreens() {
    mgr = new MenuWinMgr;
    config.SetFileName(ConfigFileName);
    new MainMenu(mgr, dev, MainMenuName, 800, 600);
    new OptionsWindow(mgr, dev, OptionsMenuName, 800, 600, &config);
    new LoadWindow(mgr, dev, LoadMenuName, 800, 600, &fields.loadSlot);
    new SaveWindow(mgr, dev, SaveMenuName, 800, 600, &fields.saveSlot);
    new ConfirmNewWindow(mgr, dev, ConfirmNewWinName, 600, 400, &fields.newGame);
    new ConfirmExitWindow(mgr, dev, ConfirmExitWinName, 600, 400, &fields.quit);
    new ChooseCharWindow(mgr, dev, ChooseCharWinName, 800, 600, &heroes);
    new ConfirmCharWindow(mgr, dev, ConfirmCharWinName, 600, 400, &fields.heroClass);
    new CreditsWindow(mgr, dev, CreditsWinName, 800, 600);
    new LoadingScreen(mgr, dev, LoadingScreenName, 800, 600);
    mgr->SetLanguageIndex(config.UILanguage);
    mgr->OpenWindow(MainMenuName);
  }

  // A design point of a screen of the given size, in render-target pixels.
  POINT At(float x, float y, int screenW = 800, int screenH = 600) const {
    const float sx = width_ / 800.0f, sy = height_ / 600.0f;
    const float left = (width_ - screenW * sx) * 0.5f, top = (height_ - screenH * sy) * 0.5f;
    return POINT{static_cast<LONG>(left + x * sx), static_cast<LONG>(top + y * sy)};
  }
  // Window messages as the game's poller sends them: moves with wParam 0.
  void Move(POINT p) { mgr->HandleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)); }
  void Click(POINT p) {
    Move(p);
    mgr->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    mgr->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  D3DCOLOR Shot(POINT p) {
    Clear(0);
    mgr->Render();
    return Pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y));
  }
  template <typename T = Window>
  T* Child(const std::string& screen, const std::string& child) {
    return dynamic_cast<T*>(mgr->FindWindow(screen)->FindChild(child));
  }

  UINT width_ = 800, height_ = 600;
  MenuWinMgr* mgr = nullptr;
  GameConfigIni config;
  HeroesManager heroes;
  Fields fields;
};

// The same tests at 800 x 600 and 1024 x 768.
class MenuSizeTest : public MenuTest, public ::testing::WithParamInterface<std::pair<UINT, UINT>> {
 protected:
  void SetUp() override { SetUpAt(GetParam().first, GetParam().second, true); }
};
