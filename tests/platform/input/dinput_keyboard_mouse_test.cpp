#include "input_fixture.h"

namespace {

using kxp::inputtest::MoveMouse;
using kxp::inputtest::SetKey;
using kxp::inputtest::SetMouseButton;
using kxp::inputtest::TurnWheel;

BYTE ReadKey(IDirectInputDevice8A* kbd, int dik) {
  BYTE keys[256] = {};
  EXPECT_EQ(kbd->GetDeviceState(sizeof keys, keys), DI_OK);
  return keys[dik];
}

// The fixture of this file, so a filter on its suite selects this file.
class DInputKeyboardMouseTest : public InputTest {};

TEST_F(DInputKeyboardMouseTest, KeysReadByDirectInputCodeWithExtendedKeysInTheHighHalf) {
  IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_TRUE(kbd);
  // Each key is pressed through SDL's scan code, read back by its DIK code.
  for (int dik : {DIK_A, DIK_Z, DIK_ESCAPE, DIK_UP, DIK_LEFT, DIK_RCONTROL, DIK_NUMPADENTER, DIK_DELETE, DIK_F12}) {
    SetKey(dik, true);
    EXPECT_EQ(ReadKey(kbd, dik), 0x80) << dik;
    SetKey(dik, false);
    EXPECT_EQ(ReadKey(kbd, dik), 0) << dik;
  }
}

TEST_F(DInputKeyboardMouseTest, KeyEventsAlsoBecomeWindowMessagesThroughOneEventPath) {
  IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_TRUE(kbd);
  SetKey(DIK_SPACE, true);
  EXPECT_EQ(ReadKey(kbd, DIK_SPACE), 0x80);
  // The read drained SDL's queue into the message queue: the key message waits there.
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(VK_SPACE));
  EXPECT_EQ((m.lParam >> 16) & 0xFF, DIK_SPACE);
}

TEST_F(DInputKeyboardMouseTest, KeyRepeatsAreIgnored) {
  IDirectInputDevice8A* kbd = Open(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_TRUE(kbd);
  SetKey(DIK_W, true);
  SetKey(DIK_W, false);
  EXPECT_EQ(ReadKey(kbd, DIK_W), 0x80) << "the press, once";
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.repeat = 1;
  e.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&e);
  EXPECT_EQ(ReadKey(kbd, DIK_W), 0);
}

TEST_F(DInputKeyboardMouseTest, MouseReadsMotionSinceTheLastReadWheelNotchesAndButtons) {
  IDirectInputDevice8A* mouse = Open(GUID_SysMouse, c_dfDIMouse);
  ASSERT_TRUE(mouse);
  MoveMouse(5, -3);
  MoveMouse(7, 1);
  TurnWheel(2);
  TurnWheel(-1);
  SetMouseButton(1, true);
  DIMOUSESTATE st{};
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 12);
  EXPECT_EQ(st.lY, -2);
  EXPECT_EQ(st.lZ, 120);
  EXPECT_EQ(st.rgbButtons[0], 0);
  EXPECT_EQ(st.rgbButtons[1], 0x80);
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 0);
  EXPECT_EQ(st.lZ, 0);
  EXPECT_EQ(st.rgbButtons[1], 0x80);  // still held
}

// A key or button pressed since a device's last read reads down in its next
// read even when it was released before it, as a tap's press and release
// arrive together; then up. A held one reads down until it is released.
TEST_F(DInputKeyboardMouseTest, APressReleasedBeforeTheReadReadsDownOnceAndAHeldOneStaysDown) {
  const struct {
    const char* what;
    bool keyboard;
    int index;  // DIK code or button
  } cases[] = {
      {"space", true, DIK_SPACE},
      {"an extended key", true, DIK_UP},
      {"left button", false, 0},
      {"right button", false, 1},
      {"middle button", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectInputDevice8A* a = c.keyboard ? Open(GUID_SysKeyboard, c_dfDIKeyboard) : Open(GUID_SysMouse, c_dfDIMouse);
    IDirectInputDevice8A* b = c.keyboard ? Open(GUID_SysKeyboard, c_dfDIKeyboard) : Open(GUID_SysMouse, c_dfDIMouse);
    ASSERT_TRUE(a && b);
    const auto set = [&](bool down) { c.keyboard ? SetKey(c.index, down) : SetMouseButton(c.index, down); };
    const auto read = [&](IDirectInputDevice8A* d) -> BYTE {
      if (c.keyboard) return ReadKey(d, c.index);
      DIMOUSESTATE st{};
      EXPECT_EQ(d->GetDeviceState(sizeof st, &st), DI_OK);
      return st.rgbButtons[c.index];
    };
    // A tap: down in the next read of each device, then up.
    set(true);
    set(false);
    EXPECT_EQ(read(a), 0x80);
    EXPECT_EQ(read(a), 0);
    EXPECT_EQ(read(b), 0x80) << "each device shows the press once";
    EXPECT_EQ(read(b), 0);
    // Held over reads, up once released.
    set(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read(a), 0x80) << i;
    set(false);
    EXPECT_EQ(read(a), 0);
    // Pressed, released and pressed again between two reads: down, still held.
    set(true);
    set(false);
    set(true);
    EXPECT_EQ(read(a), 0x80);
    EXPECT_EQ(read(a), 0x80);
    set(false);
    EXPECT_EQ(read(a), 0);
    // A press the program gave the device up over is not shown after it
    // takes the device again; one while it had given it up is, as a held
    // one would be.
    read(b);
    set(true);
    set(false);
    kxp::PumpEvents();
    b->Unacquire();
    ASSERT_EQ(b->Acquire(), DI_OK);
    EXPECT_EQ(read(b), 0);
    b->Unacquire();
    set(true);
    set(false);
    kxp::PumpEvents();
    ASSERT_EQ(b->Acquire(), DI_OK);
    EXPECT_EQ(read(b), 0x80);
    EXPECT_EQ(read(b), 0);
    for (IDirectInputDevice8A* d : {a, b}) d->Release();
    devices_.clear();
  }
}

TEST_F(DInputKeyboardMouseTest, MotionBeforeAcquisitionDoesNotCount) {
  IDirectInputDevice8A* mouse = Open(GUID_SysMouse, c_dfDIMouse);
  ASSERT_TRUE(mouse);
  mouse->Unacquire();
  MoveMouse(40, 40);
  kxp::PumpEvents();
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  DIMOUSESTATE st{};
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 0);
}

}  // namespace
