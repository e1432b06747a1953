// The window events: activation rules, menu loops, the cursor, and the start
// failures of the devices with their message boxes.
#include <dinput.h>
#include <kxp/modules_test.h>

#include "KX_Camera.h"
#include "KX_Log.h"
#include "input_fixture.h"

namespace {

using namespace kxp::inputtest;

using InputEvents = EngineInputTest;

// Each row writes AppActive by hand before the message, so the check shows what that one message
// did. The minimised word wins: {WA_ACTIVE, 1} goes from 1 to 0 although its low word says active.
// State 3 is none of the WA_ codes and leaves AppActive at 1 or 0, whichever it held.
TEST_F(InputEvents, ActivationFollowsTheLowWordUnlessMinimised) {
  StartMouseAndKeyboard();
  const struct {
    WORD state;
    WORD minimised;
    int32_t before;
    int32_t after;
  } cases[] = {
      {WA_ACTIVE, 0, 0, 1},        {WA_CLICKACTIVE, 0, 0, 1}, {WA_ACTIVE, 1, 1, 0},
      {WA_CLICKACTIVE, 1, 1, 0},   {WA_INACTIVE, 0, 1, 0},    {3, 0, 1, 1},
      {3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    KX_Globals.AppActive = c.before;
    EXPECT_EQ(KX_EVENT_Activate(window_, WM_ACTIVATE, MAKEWPARAM(c.state, c.minimised), 0), 0);
    EXPECT_EQ(KX_Globals.AppActive, c.after) << c.state << "," << c.minimised << " from " << c.before;
  }
}

TEST_F(InputEvents, MenuLoopsPauseAndResumeWithTheDevices) {
  StartMouseAndKeyboard();
  KX_EVENT_EnterMenuLoop(window_, WM_ENTERMENULOOP, 0, 0);
  EXPECT_EQ(KX_Globals.AppActive, 0);
  EXPECT_FALSE(Acquired(DeviceKind::Mouse));
  // Entering the menu loop gives up the mouse alone; the keyboard's flag stays at 1 although the
  // engine is paused.
  EXPECT_EQ(KX_InputGlobals.KeyboardAcquired, 1);
  KX_EVENT_ExitMenuLoop(window_, WM_EXITMENULOOP, 0, 0);
  EXPECT_EQ(KX_Globals.AppActive, 1);
  EXPECT_TRUE(Acquired(DeviceKind::Mouse));
  // Leaving the menu of a window that is not the active one keeps it paused.
  kxp::DeactivateApp();
  KX_EVENT_ExitMenuLoop(window_, WM_EXITMENULOOP, 0, 0);
  EXPECT_EQ(KX_Globals.AppActive, 0);
}

TEST_F(InputEvents, SetCursorRemovesTheCursorOnlyInFullScreen) {
  constexpr WORD kOverCaption = 2;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  for (int windowed : {1, 0}) {
    // The cursor is put back in each round, so a null cursor afterwards comes from this round's
    // message. The handler must leave the arrow when windowed and take it away in full screen.
    SetCursor(arrow);
    KX_Settings.Windowed = uint8_t(windowed);
    // Over the caption (hit-test code 2) the default handling leaves the cursor alone.
    EXPECT_EQ(KX_EVENT_SetCursor(window_, WM_SETCURSOR, WPARAM(window_), MAKELPARAM(kOverCaption, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor() == nullptr, windowed == 0) << windowed;
  }
  // The default handling's own result comes back.
  EXPECT_EQ(KX_EVENT_SetCursor(window_, WM_SETCURSOR, WPARAM(window_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
}

TEST_F(InputEvents, ResizeWindowSetsScreenBoundsAndAspectWithoutADevice) {
  KX_Camera camera{};
  KX_Globals.ActiveCamera = &camera;
  KX_EVENT_ResizeWindow(800, 400);
  EXPECT_EQ(KX_Globals.ScreenWidth, 800);
  EXPECT_EQ(KX_InputGlobals.MouseMaxX, 800);
  EXPECT_EQ(KX_InputGlobals.MouseMaxY, 400);
  EXPECT_FLOAT_EQ(camera.Aspect, 2.0f);
  // Zero sizes and full screen change nothing.
  KX_EVENT_ResizeWindow(0, 300);
  // Full screen is on from here. A 300 by 300 size would give a width of 300 and an aspect of 1,
  // so the unchanged 800 and 2.0 show that the direct call and the window message were both
  // ignored.
  KX_Settings.Windowed = 0;
  KX_EVENT_ResizeWindow(300, 300);
  KX_EVENT_Resize(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 300));
  EXPECT_EQ(KX_Globals.ScreenWidth, 800);
  EXPECT_FLOAT_EQ(camera.Aspect, 2.0f);
  // The camera is a local of this test and the fixture does not reset ActiveCamera, so the pointer
  // is cleared before the camera goes out of scope.
  KX_Globals.ActiveCamera = nullptr;
}

TEST_F(InputEvents, StartFailuresShowTheirBoxesAndReturnZero) {
  const char* const kErrorCaption = nullptr;  // the result's error name
  const struct {
    const char* method;
    int32_t (*start)();
    const char* text;
    const char* caption;
  } cases[] = {
      {"DirectInput8Create", minit, "Unable to Create DirectInput Object", kErrorCaption},
      {"CreateDevice", minit, "Unable to Create DirectInput Mouse Device", kErrorCaption},
      {"SetDataFormat", minit, "Unable to Set Mouse Format", " "},
      {"SetCooperativeLevel", minit, "Unable to Set Cooperative Level Mouse", " "},
      {"DirectInput8Create", installkbd, "Unable to Create DirectInput Object", kErrorCaption},
      {"CreateDevice", installkbd, "Unable to Create DirectInput Keyboard Device", kErrorCaption},
      {"SetDataFormat", installkbd, "Unable to Set Keyboard Format", kErrorCaption},
      {"SetCooperativeLevel", installkbd, "Unable to Set Keyboard Cooperative Level Keyboard", " "},
      {"DirectInput8Create", joyinit, "Unable to Create DirectInput object", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " -> " + c.text);
    // A row can fail part way, as CreateDevice does after DirectInput8Create has succeeded, so
    // both devices are shut down before the next start.
    mdeinit();
    uninstallkbd();
    kxp::ClearMessageBoxes();
    FailNextCall(c.method, DIERR_OUTOFMEMORY);
    EXPECT_EQ(c.start(), 0);
    ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
    const auto& box = kxp::MessageBoxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption ? c.caption : KX_getErrorString(DIERR_OUTOFMEMORY));
  }
}

TEST_F(InputEvents, JoystickSetUpFailuresReturnZeroWithoutABox) {
  AttachJoystick();
  for (const char* method : {"EnumDevices", "SetDataFormat", "SetCooperativeLevel", "Acquire", "SetProperty"}) {
    FailNextCall(method, DIERR_GENERIC);
    EXPECT_EQ(joyinit(), 0) << method;
  }
  EXPECT_TRUE(kxp::MessageBoxes().empty());
  // The armed failures are used up by now, so this start must succeed, which also shows that the
  // five failed ones left nothing behind that blocks it.
  EXPECT_EQ(joyinit(), 1);
}

using InputEventsDeathTest = EngineInputTest;

TEST_F(InputEventsDeathTest, MissingDirectInputLibraryEndsTheProcessWithMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so the library is not missing for later tests. A POSIX exit
  // status keeps eight bits, so an exit with -1 is seen as 255.
  EXPECT_EXIT(
      {
        kxp::SetModuleMissing("dinput8.dll", true);
        installkbd();
      },
      ::testing::ExitedWithCode(255), "DirectX 8.1 not installed");
}

}  // namespace
