// A shown window of the layer and a DirectInput interface, with the input
// hooks reset after each test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <dinput.h>

#include "kxp/input_test.h"
#include "kxp/window_test.h"
#include "popup_window.h"

using kxp::inputtest::DeviceKind;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxp::EnsureVideo());
    window_ = kxtest::MakePopupWindow("KXInputTest", DefWindowProcA, "input", 320, 200);
    ASSERT_TRUE(window_);
    ASSERT_EQ(GetForegroundWindow(), window_);
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                 reinterpret_cast<LPVOID*>(&di_), nullptr),
              DI_OK);
  }

  void TearDown() override {
    for (IDirectInputDevice8A* d : devices_) d->Release();
    if (di_) di_->Release();
    kxp::inputtest::ResetInput();
    if (window_) DestroyWindow(window_);
    Drain();
  }

  // A device of the system keyboard or mouse (or a joystick instance) with
  // its standard format, on the test window, acquired.
  IDirectInputDevice8A* Open(REFGUID guid, const DIDATAFORMAT& format,
                             DWORD level = DISCL_FOREGROUND | DISCL_NONEXCLUSIVE) {
    IDirectInputDevice8A* d = nullptr;
    EXPECT_EQ(di_->CreateDevice(guid, &d, nullptr), DI_OK);
    if (!d) return nullptr;
    devices_.push_back(d);
    EXPECT_EQ(d->SetDataFormat(&format), DI_OK);
    EXPECT_EQ(d->SetCooperativeLevel(window_, level), DI_OK);
    EXPECT_EQ(d->Acquire(), DI_OK);
    return d;
  }

  // The instance GUIDs of the attached joysticks, in enumeration order.
  std::vector<GUID> Joysticks() {
    std::vector<GUID> out;
    di_->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](LPCDIDEVICEINSTANCEA inst, LPVOID ref) -> BOOL {
          static_cast<std::vector<GUID>*>(ref)->push_back(inst->guidInstance);
          return DIENUM_CONTINUE;
        },
        &out, DIEDFL_ATTACHEDONLY);
    return out;
  }

  static void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  HWND window_ = nullptr;
  IDirectInput8A* di_ = nullptr;
  std::vector<IDirectInputDevice8A*> devices_;
};
