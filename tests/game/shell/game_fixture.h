// The whole game started in the test's process, as WinMain starts it: the
// program placed in a fresh temporary folder holding the demo data and the
// menu art (made by the build), the test clock stepping once per pump
// round, and every Present seen through the frame hook.
#pragma once

#include <dinput.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "GameApp.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "GameInput.h"
#include "GameMgr.h"
#include "ItemManager.h"
#include "KX_Globals.h"
#include "KX_Timer.h"
#include "MenuWinMgr.h"
#include "Window.h"
#include "demo_game.h"
#include "kxp/clock_test.h"
#include "kxp/d3d_test.h"
#include "kxp/frame_test.h"
#include "kxp/input_test.h"
#include "kxp/program.h"
#include "kxp/program_test.h"
#include "temp_folder.h"

using kxtest::BuildFolder;

// Links or copies the demo data and the menu art into `folder`, as
// scripts/run-game.sh lays out the data folder (Config.ini is copied, so a
// test may change it).
inline void LayOutGameData(const std::filesystem::path& folder) {
  const std::string error = kxtest::LayOutDemoGame(folder, BuildFolder("KX_MENU_ART"), BuildFolder("KX_DEMO_DATA"));
  ASSERT_TRUE(error.empty()) << error;
}

// What the hook saw at one Present.
struct SeenFrame {
  uint64_t micros;  // the test clock
  uint32_t pixel;   // at the watched point, 0xRRGGBB
  size_t mixFrames;
};

class GameTest : public kxtest::TempFolderTest {
 protected:
  GameTest() : TempFolderTest("kx_game_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    LayOutGameData(dir_);
    kxp::SetProgramPath((dir_ / "TaleOfVarn").c_str());
    kxp::UseTestClock();
    kxp::frametest::UseClockStep(true);
    // The engine's timer as a fresh process has it: one tick a call until
    // the game sets a rate (the splash and the main loop do).
    KX_InitTimer(0);
  }
  void TearDown() override {
    kxp::frametest::ResetFrames();
    // The story's and the level's dialogs and scenes stay with the global
    // router otherwise; their pictures belong to this game's device.
    Router.Dialogs.StopDialog();
    Router.Dialogs.Clear();
    Router.CutScenes.Clear();
    // Shutdown releases the cursor; the tests that stop before the loop's
    // end have not run it (a second run frees nothing).
    if (game) game->Shutdown();
    delete game;  // shuts the engine down
    game = nullptr;
    if (GameWindow) DestroyWindow(GameWindow);
    GameWindow = nullptr;
    UnregisterClassA("KXClass", kxp::ProgramInstance());
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    kxp::inputtest::ResetInput();
    D3DDetectionState = 0;
    Router.Clear();
    Router.LevelEnded = false;
    Router.PlayerKilled = false;
    Router.PlayerFrozen = false;
    Router.IsWater = false;
    Router.PendingForm.clear();
    Router.PendingSoundtrack = 0;
    ResetInputPolling();
    InputReceivers.clear();
    MovementTimeFactor = PlayMovementTimeFactor;
    DebugMessage.clear();
    AudioManager.SetLanguage("English");  // a level start takes the language of the game's settings
    KX_InitTimer(0);
    kxp::UseSystemClock();
    kxp::SetProgramPath(nullptr);
    TempFolderTest::TearDown();
  }

  // The window's outer size in the test's Config.ini.
  void SetWindowSize(int width, int height) {
    GameConfigIni config;
    config.SetFileName((dir_ / "Config.ini").string());
    config.Read();
    config.XRes = width;
    config.YRes = height;
    ASSERT_TRUE(config.Write());
  }

  // CreateGame and Init, as WinMain runs them.
  void StartGame() {
    game = CreateGame(kxp::ProgramInstance());
    ASSERT_NE(game, nullptr);
    game->Init();
  }

  // Every Present from now on: the clock, the pixel at (x, y) and the mix.
  void Watch(int x, int y, std::function<void(size_t)> onFrame = {}) {
    kxp::frametest::SetFrameHook([this, x, y, onFrame](IDirect3DDevice8* d, uint64_t, const std::vector<float>& mix) {
      seen.push_back({kxp::ClockMicroseconds(), kxp::d3dtest::ReadPixel(d, x, y) & 0xFFFFFF, mix.size() / 2});
      sound.insert(sound.end(), mix.begin(), mix.end());
      if (onFrame) onFrame(seen.size());
    });
  }

  // A key pressed and released as a person would, a turn of the main loop
  // apart.
  void Press(int dik) {
    kxp::inputtest::SetKey(dik, true);
    Turn();
    kxp::inputtest::SetKey(dik, false);
  }
  void Turn() { game->Turn(&frameTime); }

  // A person turning a story dialog's pages with space, called at every
  // picture: pressed at one, released at the next, while a page shows (a
  // press during a fade turns nothing).
  void TurnDialogPages() { kxtest::TurnDialogPages(spaceDown); }
  // A person at the hero choice, called at every picture: clicks the hero's
  // button (`heroButton`) on the choice, then "btnYes" on the confirmation.
  void AnswerHeroChoice() { kxtest::AnswerHeroChoice(game ? game->winMgr : nullptr, heroButton); }
  // TurnDialogPages and AnswerHeroChoice at every picture from now on.
  void PressSpaceThroughDialogs() {
    kxp::frametest::SetFrameHook([this](IDirect3DDevice8*, uint64_t, const std::vector<float>&) {
      TurnDialogPages();
      AnswerHeroChoice();
    });
  }

  GameMgr* game = nullptr;
  float frameTime = 0.0f;
  bool spaceDown = false;
  std::string heroButton = "btnPrince";
  std::vector<SeenFrame> seen;
  std::vector<float> sound;
};

// Each channel of a colour times a fraction, as alpha blending over black
// gives it.
inline uint32_t Scaled(uint32_t rgb, int numerator, int denominator) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) out |= (((rgb >> s) & 0xFF) * numerator / denominator) << s;
  return out;
}

inline ::testing::AssertionResult ColourNear(uint32_t got, uint32_t want, int tolerance = 2) {
  for (int s = 0; s < 24; s += 8) {
    const int a = static_cast<int>((got >> s) & 0xFF), b = static_cast<int>((want >> s) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
  }
  return ::testing::AssertionSuccess();
}
