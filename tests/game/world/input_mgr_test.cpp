// The player's input state read from the real keyboard and mouse layer
// through UpdateMessages: the bound keys and buttons as action flags, the
// once-per-press potions, the previous-frame copies, the mouse movement
// against the rest point, and bindings Config.ini may spell wrongly.
#include <gtest/gtest.h>
#include <windows.h>

#include <dinput.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <kxp/input_test.h>
#include <kxp/window_test.h>

#include "GameConfig.h"
#include "GameInput.h"
#include "InputMgr.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "popup_window.h"
#include "temp_folder.h"

namespace {

using kxp::inputtest::DeviceKind;
using kxp::inputtest::MoveMouse;
using kxp::inputtest::SetKey;
using kxp::inputtest::SetMouseButton;

// Passes only the two activation messages to the engine's handler. SetUp expects AppActive to be 1
// right after the window is made, and nothing in the fixture sets that flag to 1 itself.
LRESULT CALLBACK ActivatingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP) return KX_EVENT_Activate(w, m, wp, lp);
  return DefWindowProcA(w, m, wp, lp);
}

enum Button { kLeft = 0, kRight = 1 };

// Every key of the default bindings.
constexpr int kDefaultKeys[] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_LSHIFT, DIK_SPACE, DIK_F1, DIK_F2,
                                DIK_1,  DIK_2,    DIK_3,    DIK_4,     DIK_5,      DIK_6,     DIK_7};

// Puts a real window and the engine's mouse and keyboard layer under an InputMgr. Much of the
// state is global, so TearDown has to undo what SetUp and the tests did, or the next test could
// start with keys down, a moved mouse or a dead window handle.
class InputMgrTest : public kxtest::TempFolderTest {
 protected:
  InputMgrTest() : TempFolderTest("kx_input_mgr_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(kxp::EnsureVideo());
    windowed_ = KX_Settings.Windowed;
    KX_Settings.Windowed = 1;
    window_ = kxtest::MakePopupWindow("KXInputMgrTest", ActivatingProc, "input", 640, 480);
    ASSERT_TRUE(window_);
    KX_Globals.GameWindow = window_;
    ASSERT_EQ(KX_Globals.AppActive, 1);
    ASSERT_EQ(minit(), 1);
    ASSERT_EQ(installkbd(), 1);
    KX_MouseSyncAcquire();
    ASSERT_TRUE(kxp::inputtest::Acquired(DeviceKind::Mouse));
    ResetInputPolling();
    input_ = InputMgr();
  }

  void TearDown() override {
    uninstallkbd();
    mdeinit();
    kxp::inputtest::ResetInput();
    if (window_) DestroyWindow(window_);
    // The null window handle takes the messages of the whole thread, including those left over
    // from the destroyed window, so that none is still waiting when the next test starts.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::memset(kbdon, 0, sizeof kbdon);
    mouse = {};
    KX_InputGlobals = {};
    KX_Globals.GameWindow = nullptr;
    KX_Globals.AppActive = 0;
    KX_Settings.Windowed = windowed_;
    ResetInputPolling();
    TempFolderTest::TearDown();
  }

  // The bindings as the game gets them: written to Config.ini and read back.
  void Configure(const GameConfigIni& wanted) {
    // Two records are used, so a value lost or changed in the file shows up in the bindings
    // instead of being hidden by the one in memory.
    GameConfigIni written;
    written.CopyFrom(wanted);
    written.SetFileName((dir_ / "Config.ini").string());
    ASSERT_TRUE(written.Write());
    GameConfigIni read;
    read.SetFileName(written.GetFileName());
    read.Read();
    input_.ApplyConfig(&read);
  }

  // One game frame: the main loop's poll, then the input update.
  void Frame() {
    SavePreviousMouse();
    input_.Update();
  }

  // Gathers the indexes of the flags that are on, so comparing with an expected set also catches
  // flags that should be off.
  std::set<int> Set() const {
    std::set<int> set;
    for (int i = 0; i < InputMgr::ActionCount; ++i)
      if (input_.actions[static_cast<size_t>(i)]) set.insert(i);
    return set;
  }

  InputMgr input_;
  HWND window_ = nullptr;
  KX_Bool8 windowed_ = 0;
};

TEST_F(InputMgrTest, DefaultBindingsSetTheirFlags) {
  Configure(GameConfigIni());
  const struct Case {
    const char* what;
    std::set<int> keys;
    std::set<int> buttons;
    std::set<int> flags;
  } cases[] = {
      {"up arrow walks", {DIK_UP}, {}, {InputMgr::ActForward}},
      {"down arrow steps back", {DIK_DOWN}, {}, {InputMgr::ActBackward}},
      {"arrows strafe", {DIK_LEFT, DIK_RIGHT}, {}, {InputMgr::ActStrafeLeft, InputMgr::ActStrafeRight}},
      {"left shift runs", {DIK_LSHIFT}, {}, {InputMgr::ActRun}},
      {"space jumps", {DIK_SPACE}, {}, {InputMgr::ActJump}},
      {"the left button attacks", {}, {kLeft}, {InputMgr::ActAttack}},
      {"the right button is unbound", {}, {kRight}, {}},
      {"both buttons are neither", {}, {kLeft, kRight}, {}},
      {"F1 heals although its slot comes second", {DIK_F1}, {}, {InputMgr::ActHealPotion}},
      {"F2 restores mana", {DIK_F2}, {}, {InputMgr::ActManaPotion}},
      {"keys 1 and 7 choose weapons", {DIK_1, DIK_7}, {}, {InputMgr::ActWeapon1, InputMgr::ActWeapon1 + 6}},
      {"an unbound key", {DIK_Q}, {}, {}},
  };
  // Each case starts from a fresh InputMgr, since flags left by one case could otherwise carry
  // into the previous-frame copies of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input_ = InputMgr();
    Configure(GameConfigIni());
    for (int k : c.keys) SetKey(k, true);
    for (int b : c.buttons) SetMouseButton(b, true);
    Frame();
    EXPECT_EQ(Set(), c.flags);
    for (int k : c.keys) SetKey(k, false);
    for (int b : c.buttons) SetMouseButton(b, false);
    // Two frames are needed after a release: the first still shows the previous-frame copies of
    // jump and attack, the second has none left.
    Frame();
    Frame();
    EXPECT_EQ(Set(), std::set<int>{});
  }
}

TEST_F(InputMgrTest, PreviousFrameCopiesAndPressesFollowTheFrames) {
  Configure(GameConfigIni());
  using S = std::set<int>;
  constexpr int J = InputMgr::ActJump, JB = InputMgr::ActJumpBefore, A = InputMgr::ActAttack,
                AB = InputMgr::ActAttackBefore, H = InputMgr::ActHealPotion;
  // Space, F1 and the left button go down together. Jump and attack stay on while held and gain
  // their copies one frame later; the potion is on in the first frame only, though F1 is still
  // held.
  SetKey(DIK_SPACE, true);
  SetKey(DIK_F1, true);
  SetMouseButton(kLeft, true);
  Frame();
  EXPECT_EQ(Set(), (S{J, A, H}));
  Frame();
  EXPECT_EQ(Set(), (S{J, JB, A, AB})) << "the potion once per press";
  SetKey(DIK_SPACE, false);
  SetMouseButton(kLeft, false);
  Frame();
  EXPECT_EQ(Set(), (S{JB, AB}));
  SetKey(DIK_F1, false);
  Frame();
  EXPECT_EQ(Set(), S{});
  SetKey(DIK_F1, true);
  Frame();
  EXPECT_EQ(Set(), S{H}) << "pressed again after a release";
}

TEST_F(InputMgrTest, MouseMovementIsMeasuredFromTheRestPoint) {
  Configure(GameConfigIni());
  Frame();  // from the engine's start position to the rest point
  const struct {
    int dx, dy;
  } moves[] = {{10, 0}, {-5, 7}, {0, 0}};
  for (const auto& m : moves) {
    MoveMouse(m.dx, m.dy);
    Frame();
    // The delta is rest point minus position, so a move of 10 in x gives -10. The last case,
    // without movement, must give 0, which holds only because the update before it put the mouse
    // back at the rest point.
    EXPECT_EQ(input_.mouseDeltaX, static_cast<float>(-m.dx));
    EXPECT_EQ(input_.mouseDeltaY, static_cast<float>(-m.dy));
    EXPECT_EQ(mouse.X, InputMgr::RestX);
    EXPECT_EQ(mouse.Y, InputMgr::RestY);
  }
}

TEST_F(InputMgrTest, SensitivitiesFollowTheSettings) {
  const struct {
    float sensitivity;
    bool swap;
    // Expected sensitivities. Swapping negates y alone: 0.5 gives 0.5 and -0.5. NaN must come out
    // as 0 on both axes; input_ still holds 2 and -2 from the case before, so the zeros have to be
    // written.
    float x, y;
  } cases[] = {{0.5f, true, 0.5f, -0.5f},
               {0.5f, false, 0.5f, 0.5f},
               {2.0f, true, 2.0f, -2.0f},
               {std::numeric_limits<float>::quiet_NaN(), false, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    GameConfigIni config;
    config.MouseSensitivity = c.sensitivity;
    config.SwapYAxis = c.swap;
    Configure(config);
    EXPECT_EQ(input_.sensitivityX, c.x) << c.sensitivity;
    EXPECT_EQ(input_.sensitivityY, c.y) << c.sensitivity;
  }
  input_.ApplyConfig(nullptr);
  EXPECT_EQ(input_.sensitivityX, 0.0f) << "no record changes nothing";
}

TEST_F(InputMgrTest, BindingsOutsideTheKeyTableAreNeverDown) {
  GameConfigIni config;
  // The slots not set here keep their defaults, among them strafe right, which is checked below.
  // 256 is the first value past a table of 256 keys.
  config.keys[0] = 256;                           // forward
  config.keys[1] = -3;                            // backward
  config.keys[2] = 100000;                        // left
  config.keys[5] = std::numeric_limits<int>::min();  // jump
  config.keys[6] = GameConfig::LeftMouseButton;   // heal potion
  config.keys[7] = GameConfig::RightMouseButton;  // mana potion
  config.keys[8] = GameConfig::RightMouseButton;  // attack
  Configure(config);
  for (int b : {kLeft, kRight}) {
    SetMouseButton(b, true);
    // The default keys are held too, so a bad binding that fell back to its default would show:
    // DIK_UP is down, yet forward must stay off.
    for (int k : kDefaultKeys) SetKey(k, true);
    Frame();
    const std::set<int> flags = Set();
    for (int f : {InputMgr::ActForward, InputMgr::ActBackward, InputMgr::ActStrafeLeft, InputMgr::ActJump,
                  InputMgr::ActHealPotion, InputMgr::ActManaPotion})
      EXPECT_EQ(flags.count(f), 0u) << "flag " << f << " with button " << b;
    // Attack is the one slot here that follows a mouse button: bound to the right one, it is off
    // with the left and on with the right. The potions bound to buttons stay off with both.
    EXPECT_EQ(flags.count(InputMgr::ActAttack), b == kRight ? 1u : 0u);
    EXPECT_EQ(flags.count(InputMgr::ActStrafeRight), 1u) << "the good bindings still work";
    SetMouseButton(b, false);
  }
  for (int k : kDefaultKeys) SetKey(k, false);
}

TEST_F(InputMgrTest, WeaponChangeFlagsStartClearAndStayClear) {
  Configure(GameConfigIni());
  for (int k : kDefaultKeys) SetKey(k, true);
  Frame();
  EXPECT_FALSE(input_.IsActive(InputMgr::ActPreviousWeapon));
  EXPECT_FALSE(input_.IsActive(InputMgr::ActNextWeapon));
  // The valid indexes run from 0 to ActionCount - 1; one step outside at either end must answer
  // false.
  EXPECT_FALSE(input_.IsActive(-1));
  EXPECT_FALSE(input_.IsActive(InputMgr::ActionCount));
  for (int k : kDefaultKeys) SetKey(k, false);
}

}  // namespace
