// The engine's input on a shown window whose procedure hands the window
// events to the engine as the game's does; records and devices are reset
// after each test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include <kxp/input_test.h>
#include <kxp/modules.h>
#include <kxp/window_test.h>

#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_InputInternal.h"
#include "popup_window.h"

using kxp::inputtest::DeviceKind;

// Move and size loops share the menu-loop handlers, and a display change goes the way of a resize,
// so dragging the window pauses the engine just as opening a menu does.
inline LRESULT CALLBACK GameLikeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
    case WM_DISPLAYCHANGE: return KX_EVENT_Resize(w, m, wp, lp);
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP: return KX_EVENT_Activate(w, m, wp, lp);
    case WM_SETCURSOR: return KX_EVENT_SetCursor(w, m, wp, lp);
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE: return KX_EVENT_EnterMenuLoop(w, m, wp, lp);
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: return KX_EVENT_ExitMenuLoop(w, m, wp, lp);
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

class EngineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxp::EnsureVideo());
    // Set before the window is made, because the resize and cursor handlers act differently in
    // full screen and can already run during creation.
    KX_Settings.Windowed = 1;
    window_ = kxtest::MakePopupWindow("KXEngineInputTest", GameLikeProc, "input", 640, 480);
    ASSERT_TRUE(window_);
    KX_Globals.GameWindow = window_;
    // No line here sets AppActive; it has to come from the messages GameLikeProc passed on while
    // the window was shown.
    ASSERT_EQ(KX_Globals.AppActive, 1);
    kxp::ClearMessageBoxes();
  }

  void TearDown() override {
    uninstallkbd();
    mdeinit();
    joydeinit();
    // The library goes after the three devices that were created through it.
    KX_FreeDirectInputLibrary();
    kxp::inputtest::ResetInput();
    if (window_) DestroyWindow(window_);
    // Queued messages are run out before the globals are cleared, since a late one handled by
    // GameLikeProc could change AppActive again or reach the next test.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::memset(kbdon, 0, sizeof kbdon);
    mouse = {};
    std::memset(Joystick, 0, sizeof Joystick);
    NumJoysticksAvailable = 0;
    KX_InputGlobals = {};
    KX_Globals.GameWindow = nullptr;
    KX_Globals.AppActive = 0;
    KX_Settings.Windowed = 0;
    kxp::ClearMessageBoxes();
  }

  // Mouse and keyboard started and acquired as the game has them.
  void StartMouseAndKeyboard() {
    ASSERT_EQ(minit(), 1);
    ASSERT_EQ(installkbd(), 1);
    KX_MouseSyncAcquire();
    ASSERT_TRUE(kxp::inputtest::Acquired(DeviceKind::Mouse));
    ASSERT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
  }

  HWND window_ = nullptr;
};
