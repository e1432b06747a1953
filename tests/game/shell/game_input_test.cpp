// The application shell's small parts: mouse changes turned into messages
// for the input receivers, the once-per-press key latch, the two frame
// counters and the window caption.
#include <gtest/gtest.h>
#include <windows.h>

#include <dinput.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameApp.h"
#include "GameInput.h"
#include "GameMgr.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "MsgTarget.h"
#include "kxp/program.h"
#include "kxp/resources.h"

namespace {

// Equality covers all three fields, so comparing two vectors of these checks the number of
// messages, their order and their contents.
struct Received {
  unsigned message;
  unsigned wParam;
  int lParam;
  bool operator==(const Received& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// Keeps every message in arrival order, so a step can check that nothing came as well as what
// came.
class Recorder : public MsgTarget {
 public:
  bool HandleMessage(unsigned message, unsigned wParam, int lParam) override {
    got.push_back({message, wParam, lParam});
    return true;
  }
  std::vector<Received> got;
};

// Full screen, so the position is the engine's mouse record; the engine
// counts as active, so a poll returns at once.
class GameInputTest : public ::testing::Test {
 protected:
  // The two flags are saved before they are overwritten, and the engine's mouse record and key
  // table, both global, are zeroed. A first poll at (0, 0) with no buttons therefore sees no
  // change.
  void SetUp() override {
    ResetInputPolling();
    saved_ = KX_Settings.Windowed;
    active_ = KX_Globals.AppActive;
    KX_Settings.Windowed = 0;
    KX_Globals.AppActive = 1;
    std::memset(&mouse, 0, sizeof(mouse));
    std::memset(kbdon, 0, sizeof(kbdon));
    AddInputReceiver(&recorder_);
  }
  // The recorder is a member of the fixture, so it has to leave the receiver list before the
  // fixture is destroyed, or the list would keep a dangling pointer.
  void TearDown() override {
    RemoveInputReceiver(&recorder_);
    KX_Settings.Windowed = saved_;
    KX_Globals.AppActive = active_;
    std::memset(&mouse, 0, sizeof(mouse));
    std::memset(kbdon, 0, sizeof(kbdon));
    ResetInputPolling();
  }
  // One poll in which the engine reads this position and button word.
  void Poll(int x, int y, int buttons) {
    // The old record must be saved before the new values go in: messages come from the difference
    // between the two, and saving afterwards would make every poll look still.
    SavePreviousMouse();
    mouse.X = static_cast<int16_t>(x);
    mouse.Y = static_cast<int16_t>(y);
    mouse.Buttons = static_cast<int16_t>(buttons);
    SendMouseMessages();
  }

  Recorder recorder_;
  KX_Bool8 saved_ = 0;
  int32_t active_ = 0;
};

// Builds the lParam of a mouse message, x in the low word and y in the high word: (20, 10) gives
// 0x000A0014. Going through uint16_t stops a negative x from spreading its sign bits into y's
// half.
constexpr int Pack(int x, int y) {
  return static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

// A move hides a button change until a poll without one, even a press that
// was over before then (a tap).
TEST_F(GameInputTest, MouseChangesBecomeMessagesAndAMoveHidesAButtonUntilAStillPoll) {
  struct Step {
    int x, y, buttons;
    std::vector<Received> want;
    const char* what;
  };
  // The rows run in order on one state, so each depends on those before it. Button word 1 is left,
  // 2 right, 3 both, and only exactly 1 counts as a left press. The tap shows the delay: pressed
  // at (40, 10) and released at (50, 10), both during moves, it yields its down and up at the next
  // two still polls, each carrying (50, 10).
  const std::vector<Step> steps = {
      {0, 0, 0, {}, "nothing changed"},
      {10, 10, 0, {{WM_MOUSEMOVE, 0, Pack(10, 10)}}, "a move"},
      {10, 10, 1, {{WM_LBUTTONDOWN, MK_LBUTTON, Pack(10, 10)}}, "left pressed while still"},
      {20, 10, 1, {{WM_MOUSEMOVE, 0, Pack(20, 10)}}, "dragged"},
      {20, 10, 1, {}, "held still"},
      {30, 10, 0, {{WM_MOUSEMOVE, 0, Pack(30, 10)}}, "released while moving: the move only"},
      {30, 10, 0, {{WM_LBUTTONUP, MK_LBUTTON, Pack(30, 10)}}, "the release at the next still poll"},
      {31, 10, 1, {{WM_MOUSEMOVE, 0, Pack(31, 10)}}, "pressed while moving: the move only"},
      {31, 10, 1, {{WM_LBUTTONDOWN, MK_LBUTTON, Pack(31, 10)}}, "the press at the next still poll"},
      {31, 10, 3, {{WM_LBUTTONUP, MK_LBUTTON, Pack(31, 10)}}, "right added: no longer the left alone"},
      {31, 10, 2, {}, "right alone"},
      {31, 10, 3, {}, "left and right together are no left press"},
      {40, 10, 1, {{WM_MOUSEMOVE, 0, Pack(40, 10)}}, "tapped while moving: the move only"},
      {50, 10, 0, {{WM_MOUSEMOVE, 0, Pack(50, 10)}}, "moving on"},
      {50, 10, 0, {{WM_LBUTTONDOWN, MK_LBUTTON, Pack(50, 10)}}, "the tap's press at the next still poll"},
      {50, 10, 0, {{WM_LBUTTONUP, MK_LBUTTON, Pack(50, 10)}}, "and its release at the one after"},
      {50, 10, 0, {}, "nothing more"},
      {-5, -2, 0, {{WM_MOUSEMOVE, 0, Pack(-5, -2)}}, "negative coordinates packed in 16 bits"},
  };
  for (const Step& s : steps) {
    recorder_.got.clear();
    Poll(s.x, s.y, s.buttons);
    EXPECT_EQ(recorder_.got, s.want) << s.what;
  }
  // Checks the helper itself, as the rows above rely on it: -2 becomes 0xFFFE and -5 becomes
  // 0xFFFB.
  EXPECT_EQ(Pack(-5, -2), static_cast<int>(0xFFFEFFFBu));
}

TEST_F(GameInputTest, AKeyGoesDownOncePerPressAndCodesOutsideTheTableNever) {
  kbdon[DIK_SPACE] = 0x80;
  EXPECT_TRUE(KeyWentDown(DIK_SPACE));
  EXPECT_FALSE(KeyWentDown(DIK_SPACE));
  // Frees the latch only of a key that is up, so a held key stays latched and can't report a
  // second press.
  ReleaseKeyLatches();
  EXPECT_FALSE(KeyWentDown(DIK_SPACE)) << "still held";
  kbdon[DIK_SPACE] = 0;
  ReleaseKeyLatches();
  kbdon[DIK_SPACE] = 0x80;
  EXPECT_TRUE(KeyWentDown(DIK_SPACE)) << "pressed again";
  // The mouse bindings and any number Config.ini holds.
  for (int code : {-1, -2, 256, 1000, -100000}) EXPECT_FALSE(KeyWentDown(code)) << code;
  // The space key is still latched from the press above, so the next press can only report true if
  // this call drops the latches along with the key table.
  ClearKeyState();
  EXPECT_EQ(kbdon[DIK_SPACE], 0);
  kbdon[DIK_SPACE] = 0x80;
  EXPECT_TRUE(KeyWentDown(DIK_SPACE)) << "latches cleared too";
}

TEST(GameCaption, TitleAndVersionOrTheBareTitle) {
  const kxp::ProgramResources saved = kxp::CurrentProgramResources();
  static const kxp::StringResource kStrings[] = {{102, "Tale of Varn"}};
  static const kxp::VersionResource kVersion = {{1, 2, 3, 4}, {9, 9, 9, 9}};
  kxp::SetProgramResources({kStrings, 1, nullptr, 0, &kVersion});
  EXPECT_EQ(FormatCaption(kxp::ProgramInstance()), "Tale of Varn ver. 1.2.3.4");
  kxp::SetProgramResources({kStrings, 1, nullptr, 0, nullptr});
  EXPECT_EQ(FormatCaption(kxp::ProgramInstance()), "Tale of Varn");
  kxp::SetProgramResources(saved);
}

}  // namespace
