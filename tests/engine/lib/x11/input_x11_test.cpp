// Real input under a private X server: keys and mouse motion sent by xdotool
// reach kbdon and mouse through the DirectInput layer and UpdateMessages.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <dinput.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_InputInternal.h"
#include "kxp/input_test.h"
#include "kxp/window_test.h"
#include "xvfb.h"

namespace {

LRESULT CALLBACK GameLikeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP) return KX_EVENT_Activate(w, m, wp, lp);
  return DefWindowProcA(w, m, wp, lp);
}

class InputX11 : public kxtest::RealDisplayTest {
 protected:
  void SetUp() override {
    kxtest::RealDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    WNDCLASSA wc{};
    wc.lpfnWndProc = GameLikeProc;
    wc.lpszClassName = "KXRealInput";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "KXRealInput", "input", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window_);
    KX_Globals.GameWindow = window_;
    ShowWindow(window_, SW_SHOWNORMAL);
    Pump(300);  // let the window be mapped
    SDL_SetWindowInputFocus(kxp::SdlWindowOf(window_));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window_ && KX_Globals.AppActive; }));
  }
  void TearDown() override {
    uninstallkbd();
    mdeinit();
    KX_FreeDirectInputLibrary();
    kxp::inputtest::ResetInput();
    if (window_) DestroyWindow(window_);
    KX_Globals.GameWindow = nullptr;
    KX_Globals.AppActive = 0;
    KX_Settings.Windowed = 0;
    std::memset(kbdon, 0, sizeof kbdon);
    mouse = {};
    KX_InputGlobals = {};
    kxtest::RealDisplayTest::TearDown();
  }
  // By default about half a minute: the X server may take seconds on a
  // loaded machine, and a pass returns at once.
  template <class F>
  static bool UpdateUntil(F cond, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      UpdateMessages();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static void Xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

  HWND window_ = nullptr;
};

TEST_F(InputX11, KeysAndMouseMotionReachTheEngineRecordsAndTheExclusiveMouseIsRelative) {
  KX_Settings.Windowed = 1;
  ASSERT_EQ(minit(), 1);
  ASSERT_EQ(installkbd(), 1);
  KX_MouseSyncAcquire();
  msetbounds(-1000, -1000, 1000, 1000);

  Xdotool("keydown Up");
  EXPECT_TRUE(UpdateUntil([] { return kbdon[DIK_UP] == 0x80; }));
  Xdotool("keyup Up");
  EXPECT_TRUE(UpdateUntil([] { return kbdon[DIK_UP] == 0; }));

  Xdotool("mousemove 200 150");
  UpdateUntil([] { return false; }, 20);  // the move into the window is not counted below
  msetxy(0, 0);
  Xdotool("mousemove_relative -- 30 20");
  EXPECT_TRUE(UpdateUntil([] { return mouse.X == 30 && mouse.Y == 20; })) << mouse.X << "," << mouse.Y;

  // In full screen the mouse is exclusive: SDL's relative mode while acquired.
  // (One test per program: the X server cannot change under a running SDL.)
  mdeinit();
  KX_Settings.Windowed = 0;
  ASSERT_EQ(minit(), 1);
  KX_MouseSyncAcquire();
  EXPECT_TRUE(kxp::inputtest::RelativeMouse());
  msetbounds(-1000, -1000, 1000, 1000);
  msetxy(0, 0);
  UpdateMessages();
  msetxy(0, 0);
  Xdotool("mousemove_relative -- 25 -15");
  EXPECT_TRUE(UpdateUntil([] { return mouse.X == 25 && mouse.Y == -15; })) << mouse.X << "," << mouse.Y;
  kxp::DeactivateApp();
  EXPECT_FALSE(kxp::inputtest::RelativeMouse());
}

}  // namespace
