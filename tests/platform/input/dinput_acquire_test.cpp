#include "input_fixture.h"

namespace {

HRESULT ReadKeys(IDirectInputDevice8A* kbd, BYTE* keys) { return kbd->GetDeviceState(256, keys); }

// The fixture of this file, so a filter on its suite selects this file.
class DInputAcquireTest : public InputTest {};

// A foreground device loses the front in each of these ways; the next read
// reports the loss once, later reads report no acquisition, and acquiring
// fails until the window is in front again.
TEST_F(DInputAcquireTest, ForegroundDeviceLosesAcquisitionWithTheFront) {
  const struct {
    const char* how;
    void (*lose)(HWND);
  } cases[] = {
      {"deactivated", [](HWND) { kxp::DeactivateApp(); }},
      {"minimised", [](HWND w) { kxp::MinimiseWindow(w); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_TRUE(kbd);
    c.lose(window_);
    EXPECT_FALSE(kxp::inputtest::Acquired(DeviceKind::Keyboard));
    BYTE keys[256];
    EXPECT_EQ(ReadKeys(kbd, keys), DIERR_INPUTLOST);
    EXPECT_EQ(ReadKeys(kbd, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(kbd->Acquire(), DIERR_OTHERAPPHASPRIO);
    kxp::ActivateWindow(window_);
    EXPECT_EQ(kbd->Acquire(), DI_OK);
    EXPECT_EQ(ReadKeys(kbd, keys), DI_OK);
    devices_.pop_back();
    kbd->Release();
  }
}

TEST_F(DInputAcquireTest, BackgroundDeviceKeepsAcquisition) {
  IDirectInputDevice8A* mouse = Open(GUID_SysMouse, c_dfDIMouse, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
  ASSERT_TRUE(mouse);
  kxp::DeactivateApp();
  EXPECT_TRUE(kxp::inputtest::Acquired(DeviceKind::Mouse));
}

// Held keys, and keys pressed and released since the last read, read
// released once the program has lost the front.
TEST_F(DInputAcquireTest, KeysHeldWhenTheFrontIsLostReadReleasedAfter) {
  IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_TRUE(kbd);
  kxp::inputtest::SetKey(DIK_LEFT, true);
  BYTE keys[256];
  ASSERT_EQ(ReadKeys(kbd, keys), DI_OK);
  ASSERT_EQ(keys[DIK_LEFT], 0x80);
  kxp::inputtest::SetKey(DIK_A, true);
  kxp::inputtest::SetKey(DIK_A, false);
  kxp::PumpEvents();
  kxp::DeactivateApp();
  kxp::ActivateWindow(window_);
  ASSERT_EQ(kbd->Acquire(), DI_OK);
  ASSERT_EQ(ReadKeys(kbd, keys), DI_OK);
  EXPECT_EQ(keys[DIK_LEFT], 0);
  EXPECT_EQ(keys[DIK_A], 0);
}

TEST_F(DInputAcquireTest, ScriptedResultsComeBeforeTheRealRead) {
  IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_TRUE(kbd);
  kxp::inputtest::ScriptResults(DeviceKind::Keyboard, 0, {E_PENDING, DIERR_INPUTLOST});
  BYTE keys[256];
  EXPECT_EQ(ReadKeys(kbd, keys), E_PENDING);
  EXPECT_TRUE(kxp::inputtest::Acquired(DeviceKind::Keyboard));
  EXPECT_EQ(ReadKeys(kbd, keys), DIERR_INPUTLOST);
  EXPECT_FALSE(kxp::inputtest::Acquired(DeviceKind::Keyboard));
  EXPECT_EQ(ReadKeys(kbd, keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(kbd->Acquire(), DI_OK);
  EXPECT_EQ(ReadKeys(kbd, keys), DI_OK);
}

TEST_F(DInputAcquireTest, ActivationAfterPumpRoundsArrivesInsideThePump) {
  kxp::DeactivateApp();
  kxp::inputtest::ActivateAfterRounds(window_, 3);
  MSG m;
  int rounds = 0;
  while (!GetForegroundWindow() && rounds < 10) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    ++rounds;
  }
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(kxp::inputtest::PumpRounds(), 3);
  EXPECT_EQ(GetForegroundWindow(), window_);
}

}  // namespace
