// An exclusive DirectInput mouse on a real X screen, where SDL offers the
// relative mouse mode the offscreen driver lacks: the mode is on exactly
// while such a mouse is acquired, and goes with the acquisition when the X
// server gives the focus to another window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <dinput.h>

#include "kxp/input_test.h"
#include "kxp/window_test.h"
#include "popup_window.h"
#include "xvfb.h"

namespace {

class RelativeMouseOnX : public kxtest::RealDisplayTest {
 protected:
  void SetUp() override {
    kxtest::RealDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&di_),
                                 nullptr),
              DI_OK);
  }
  void TearDown() override {
    for (IDirectInputDevice8A* d : devices_) d->Release();
    if (di_) di_->Release();
    kxp::inputtest::ResetInput();
    for (HWND w : windows_) DestroyWindow(w);
    UnregisterClassA("KXRelativeMouse", nullptr);
    kxtest::RealDisplayTest::TearDown();
  }

  HWND Window(const char* title, int x) {
    HWND w = kxtest::MakePopupWindow("KXRelativeMouse", DefWindowProcA, title, 200, 150, x);
    if (w) windows_.push_back(w);
    return w;
  }

  // The system mouse in the standard format at `level` on `window`, not acquired.
  IDirectInputDevice8A* Mouse(HWND window, DWORD level) {
    IDirectInputDevice8A* d = nullptr;
    EXPECT_EQ(di_->CreateDevice(GUID_SysMouse, &d, nullptr), DI_OK);
    if (!d) return nullptr;
    devices_.push_back(d);
    EXPECT_EQ(d->SetDataFormat(&c_dfDIMouse), DI_OK);
    EXPECT_EQ(d->SetCooperativeLevel(window, level), DI_OK);
    return d;
  }

  IDirectInput8A* di_ = nullptr;
  std::vector<IDirectInputDevice8A*> devices_;
  std::vector<HWND> windows_;
};

TEST_F(RelativeMouseOnX, ExclusiveMouseUsesRelativeModeOnlyWhileAcquired) {
  HWND front = Window("front", 0);
  HWND other = Window("other", 300);
  ASSERT_TRUE(front && other);
  Pump(200);  // let the windows be mapped
  SDL_SetWindowInputFocus(kxp::SdlWindowOf(front));
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == front; }));

  IDirectInputDevice8A* shared = Mouse(front, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
  ASSERT_TRUE(shared);
  ASSERT_EQ(shared->Acquire(), DI_OK);
  EXPECT_FALSE(kxp::inputtest::RelativeMouse());  // a shared mouse leaves the pointer as it is
  shared->Unacquire();

  IDirectInputDevice8A* mouse = Mouse(front, DISCL_FOREGROUND | DISCL_EXCLUSIVE);
  ASSERT_TRUE(mouse);
  EXPECT_FALSE(kxp::inputtest::RelativeMouse());  // not before the acquisition
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  EXPECT_TRUE(kxp::inputtest::RelativeMouse());
  ASSERT_EQ(mouse->Unacquire(), DI_OK);
  EXPECT_FALSE(kxp::inputtest::RelativeMouse());
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  EXPECT_TRUE(kxp::inputtest::RelativeMouse());

  // The X server gives the focus to the other window: the mouse loses its
  // acquisition, and the pointer is free again.
  SDL_SetWindowInputFocus(kxp::SdlWindowOf(other));
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }));
  DIMOUSESTATE st{};
  EXPECT_EQ(mouse->GetDeviceState(sizeof st, &st), DIERR_INPUTLOST);
  EXPECT_FALSE(kxp::inputtest::RelativeMouse());
}

}  // namespace
