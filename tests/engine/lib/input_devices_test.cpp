// Keyboard, mouse and joysticks read into kbdon, mouse and Joystick through
// UpdateMessages, on the real DirectInput layer.
#include <dinput.h>

#include "input_fixture.h"

namespace {

using namespace kxp::inputtest;

using InputDevices = EngineInputTest;

TEST_F(InputDevices, ScriptedInputReachesTheRecordsThroughUpdateMessages) {
  StartMouseAndKeyboard();
  // Slots follow the order of attachment: a is read into Joystick[0] and b into Joystick[1].
  int a = AttachJoystick(), b = AttachJoystick();
  ASSERT_GE(b, 0);
  ASSERT_EQ(joyinit(), 1);
  ASSERT_EQ(NumJoysticksAvailable, 2);
  SetKey(DIK_UP, true);
  SetKey(DIK_A, true);
  MoveMouse(10, -20);
  TurnWheel(1);
  SetMouseButton(0, true);
  SetMouseButton(2, true);
  SetJoystickAxis(a, 0, 32767);
  SetJoystickAxis(b, 1, -32768);
  SetJoystickButton(b, 31, true);
  UpdateMessages();
  EXPECT_EQ(kbdon[DIK_UP], 0x80);
  EXPECT_EQ(kbdon[DIK_A], 0x80);
  EXPECT_EQ(kbdon[DIK_Z], 0);
  // Movement is relative to the centre, 320, 240, where minit puts the pointer: 320 + 10 and 240 -
  // 20. One wheel notch counts 120, and buttons 0 and 2 set bits 1 and 4.
  EXPECT_EQ(mouse.X, 330);
  EXPECT_EQ(mouse.Y, 220);
  EXPECT_EQ(mouse.Wheel, 120);
  EXPECT_EQ(mouse.Buttons, 1 | 4);
  EXPECT_EQ(Joystick[0].X, 1000);
  EXPECT_EQ(Joystick[0].Y, 0);
  EXPECT_EQ(Joystick[1].Y, -1000);
  EXPECT_EQ(Joystick[1].Buttons[31], 0x80);
  SetKey(DIK_UP, false);
  SetMouseButton(0, false);
  UpdateMessages();
  EXPECT_EQ(kbdon[DIK_UP], 0);
  EXPECT_EQ(mouse.Buttons, 4);
  EXPECT_EQ(mouse.Wheel, 120);  // accumulated, never reset by a read
}

TEST_F(InputDevices, MinitSetsBoundsAndPositionAndLeavesTheMouseUnacquired) {
  // A leftover value, so that the zero below shows minit clearing the wheel.
  mouse.Wheel = 7;
  ASSERT_EQ(minit(), 1);
  EXPECT_EQ(KX_InputGlobals.MouseMaxX, 639);
  EXPECT_EQ(KX_InputGlobals.MouseMaxY, 479);
  EXPECT_EQ(mouse.X, 320);
  EXPECT_EQ(mouse.Y, 240);
  EXPECT_EQ(mouse.Wheel, 0);
  EXPECT_FALSE(Acquired(DeviceKind::Mouse));
}

TEST_F(InputDevices, MousePositionIsClampedToItsBoundsAlways) {
  StartMouseAndKeyboard();
  // Each move starts from the clamped result of the one before, not from the raw sum: after -5000
  // stops at 0, a move of 100 gives 100. The upper bounds are themselves reachable positions.
  const struct {
    int dx, dy;
    int16_t x, y;
  } moves[] = {{-5000, 0, 0, 240}, {100, 9000, 100, 479}, {9000, -9000, 639, 0}};
  for (const auto& m : moves) {
    MoveMouse(m.dx, m.dy);
    UpdateMessages();
    EXPECT_EQ(mouse.X, m.x);
    EXPECT_EQ(mouse.Y, m.y);
  }
  // Inactive: nothing is read, but the bounds still hold.
  KX_Globals.AppActive = 0;
  msetbounds(0, 0, 50, 50);
  MoveMouse(-10, -10);
  // Called directly because UpdateMessages would wait for the application to become active again.
  // The old x of 639 is pulled to 50, and the pending move of -10 does not show.
  KX_ReadMouse();
  EXPECT_EQ(mouse.X, 50);
  EXPECT_EQ(mouse.Y, 0);
}

TEST_F(InputDevices, MouseSumsAreSixteenBit) {
  StartMouseAndKeyboard();
  // Bounds beyond the 16-bit range keep the clamp out of the way: 32000 + 1000 wraps to -32536 and
  // stays there.
  msetbounds(-40000, -40000, 40000, 40000);
  msetxy(32000, 0);
  MoveMouse(1000, 0);
  UpdateMessages();
  EXPECT_EQ(mouse.X, int16_t(33000));
}

TEST_F(InputDevices, KeyboardIsNotReadWithAnEmptyClientArea) {
  StartMouseAndKeyboard();
  // A value no key state gives, so any read would overwrite it visibly.
  kbdon[DIK_Q] = 0x55;
  SetKey(DIK_W, true);
  kxp::MinimiseWindow(window_);
  KX_ReadKeyboard();
  EXPECT_EQ(kbdon[DIK_Q], 0x55);
  EXPECT_EQ(kbdon[DIK_W], 0);
}

TEST_F(InputDevices, LostKeyboardIsReacquiredAndItsFrameIsLost) {
  StartMouseAndKeyboard();
  SetKey(DIK_SPACE, true);
  // The next keyboard read fails once. That update acquires the device again but does not repeat
  // the read, so the held key shows up one update later; the joystick, by contrast, reads again
  // within the same update.
  ScriptResults(DeviceKind::Keyboard, 0, {DIERR_INPUTLOST});
  UpdateMessages();
  EXPECT_EQ(kbdon[DIK_SPACE], 0);
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
  EXPECT_TRUE(Acquired(DeviceKind::Keyboard));
  UpdateMessages();
  EXPECT_EQ(kbdon[DIK_SPACE], 0x80);
}

TEST_F(InputDevices, KeyboardLostOutOfFrontStaysUnacquiredUntilSynced) {
  StartMouseAndKeyboard();
  kxp::DeactivateApp();
  // The window event leaves the keyboard alone; the layer took it away.
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
  // The flag catches up with the lost device only when a read fails; activating the window then
  // acquires the keyboard again and sets the flag.
  KX_ReadKeyboard();
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 0);
  kxp::ActivateWindow(window_);
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
  EXPECT_TRUE(Acquired(DeviceKind::Keyboard));
}

TEST_F(InputDevices, DeactivationPausesUpdateMessagesUntilReactivation) {
  StartMouseAndKeyboard();
  AttachJoystick();
  ASSERT_EQ(joyinit(), 1);
  kxp::DeactivateApp();
  EXPECT_EQ(KX_Globals.AppActive, 0);
  EXPECT_FALSE(Acquired(DeviceKind::Mouse));
  EXPECT_FALSE(Acquired(DeviceKind::Joystick));
  // Must be arranged before the call: UpdateMessages keeps pumping messages while the application
  // is inactive and would not return without this activation.
  ActivateAfterRounds(window_, 4);
  UpdateMessages();
  EXPECT_EQ(PumpRounds(), 4);
  EXPECT_EQ(KX_Globals.AppActive, 1);
  EXPECT_TRUE(Acquired(DeviceKind::Mouse));
  EXPECT_TRUE(Acquired(DeviceKind::Joystick));
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
}

TEST_F(InputDevices, NoclickWaitsForTheButtonsToBeReleased) {
  StartMouseAndKeyboard();
  SetMouseButton(1, true);
  UpdateMessages();
  ASSERT_EQ(mouse.Buttons, 2);
  SetMouseButton(1, false);
  // The record still holds the pressed button here, so noclick has to read the mouse itself to see
  // the release.
  noclick();
  EXPECT_EQ(mouse.Buttons, 0);
}

// ---- joysticks ----------------------------------------------------------------------

TEST_F(InputDevices, JoystickAxesMapIntoPlusMinusThousand) {
  int j = AttachJoystick();
  ASSERT_EQ(joyinit(), 1);
  // The raw range is uneven, one step longer on the negative side, yet both ends must reach
  // exactly 1000 and the middle must stay 0.
  for (auto [sdl, want] : {std::pair{-32768, -1000}, {0, 0}, {32767, 1000}}) {
    SetJoystickAxis(j, 0, sdl);
    SetJoystickAxis(j, 1, sdl);
    UpdateMessages();
    EXPECT_EQ(Joystick[0].X, want) << sdl;
    EXPECT_EQ(Joystick[0].Y, want) << sdl;
  }
}

TEST_F(InputDevices, AThirdJoystickIsNotTaken) {
  for (int i = 0; i < 3; ++i) ASSERT_GE(AttachJoystick(), 0);
  ASSERT_EQ(joyinit(), 1);
  EXPECT_EQ(NumJoysticksAvailable, 2);
  // Slots count from 0, so index 2 would be the third stick.
  EXPECT_FALSE(DeviceExists(DeviceKind::Joystick, 2));
}

TEST_F(InputDevices, NoJoystickGivesZero) {
  EXPECT_EQ(joyinit(), 0);
  EXPECT_EQ(NumJoysticksAvailable, 0);
}

TEST_F(InputDevices, JoystickReadRetriesAfterLossAndWhilePending) {
  int j = AttachJoystick();
  ASSERT_EQ(joyinit(), 1);
  SetJoystickAxis(j, 0, 32767);
  // Scripted results are used up in order, after which reads succeed. One loss is answered by
  // acquiring and reading again and pending results by further tries, but a second loss ends the
  // attempt and stores a centred stick.
  const struct {
    const char* name;
    std::vector<HRESULT> script;
    int32_t x;  // what the frame stores
  } cases[] = {
      {"lost once: acquired again and read", {DIERR_INPUTLOST}, 1000},
      {"pending three times", {E_PENDING, E_PENDING, E_PENDING}, 1000},
      {"lost, then pending", {DIERR_INPUTLOST, E_PENDING}, 1000},
      {"lost twice: a centred stick", {DIERR_INPUTLOST, DIERR_INPUTLOST}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs from both possible results, so an update that stored nothing would be noticed.
    Joystick[0].X = 123;
    ScriptResults(DeviceKind::Joystick, 0, c.script);
    UpdateMessages();
    EXPECT_EQ(Joystick[0].X, c.x);
    // A case may end with the stick unacquired; the next one needs it acquired.
    if (!Acquired(DeviceKind::Joystick)) KX_JoystickSyncAcquire();
  }
}

TEST_F(InputDevices, UnpluggedJoystickReadsCentredAndReleasedSlotsReadZero) {
  int j = AttachJoystick();
  ASSERT_EQ(joyinit(), 1);
  SetJoystickAxis(j, 0, -32768);
  SetJoystickButton(j, 0, true);
  UpdateMessages();
  ASSERT_EQ(Joystick[0].X, -1000);
  DetachJoystick(j);
  UpdateMessages();
  EXPECT_EQ(Joystick[0].X, 0);
  EXPECT_EQ(Joystick[0].Buttons[0], 0);
  // With the slot released, the read must still write zeros over this leftover value.
  Joystick[0].X = 5;
  joydeinit();
  KX_ReadJoystick();
  EXPECT_EQ(Joystick[0].X, 0);
}

}  // namespace
