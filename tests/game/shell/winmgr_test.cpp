// Window managers: the open stack, message dispatch, drawing back to front,
// language and frame steps, and input arriving as real platform messages.
#include "Image.h"
#include "MenuWinMgr.h"
#include "recording_window.h"
#include "ui_fixture.h"

namespace {

class WinMgrTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WriteSolidTga("red.tga", 16, 16, 0xFFFF0000);
    WriteSolidTga("blue.tga", 16, 16, 0xFF0000FF);
    mgr = new MenuWinMgr;
    a = new RecScreen(&log, mgr, dev, "A", 800, 600, "red.tga");
    b = new RecScreen(&log, mgr, dev, "B", 600, 400, "blue.tga");
    log.clear();
  }
  void TearDown() override {
    delete mgr;
    UiTest::TearDown();
  }
  std::vector<std::string> Stack() const {
    std::vector<std::string> s;
    for (Window* w : mgr->GetOpenStack()) s.push_back(w->GetName());
    return s;
  }
  CallLog log;
  MenuWinMgr* mgr = nullptr;
  RecScreen* a = nullptr;
  RecScreen* b = nullptr;
};

TEST_F(WinMgrTest, OpeningAndClosingKeepOneStack) {
  EXPECT_FALSE(mgr->OpenWindow("none"));
  EXPECT_TRUE(mgr->OpenWindow("A"));
  EXPECT_TRUE(mgr->OpenWindow("B"));
  EXPECT_EQ(log, (CallLog{"A.Show 0", "A.Hover none", "A.Hide", "B.Show 0", "B.Hover none"}));
  EXPECT_TRUE(a->IsVisible());  // hidden from input, still drawn
  log.clear();
  EXPECT_TRUE(mgr->OpenWindow("A"));  // already open: to the top, once
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(log, (CallLog{"B.Hide", "A.Show 0", "A.Hover none"}));

  log.clear();
  EXPECT_TRUE(mgr->CloseWindow("A"));
  EXPECT_EQ(log, (CallLog{"A.Hide"}));  // B becomes active without OnShow
  EXPECT_EQ(mgr->GetActiveWindow(), b);
  EXPECT_FALSE(a->IsVisible());
  log.clear();
  EXPECT_FALSE(mgr->CloseWindow("A"));  // registered, not open
  EXPECT_FALSE(mgr->CloseWindow("none"));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(mgr->CloseWindow("B"));
  EXPECT_EQ(mgr->GetActiveWindow(), nullptr);

  // A second screen of a registered name is neither stored nor owned.
  auto* dup = new RecScreen(&log, mgr, dev, "A", 10, 10);
  EXPECT_EQ(mgr->FindWindow("A"), a);
  delete dup;
}

TEST_F(WinMgrTest, RendersTheOpenStackBackToFront) {
  mgr->OpenWindow("A");
  mgr->OpenWindow("B");
  Clear(0);
  mgr->Render();
  EXPECT_EQ(Pixel(400, 300), 0x0000FFu);  // B (600 x 400, centred) on top
  EXPECT_EQ(Pixel(50, 50), 0xFF0000u);    // A beneath it
  mgr->OpenWindow("A");
  Clear(0);
  mgr->Render();
  EXPECT_EQ(Pixel(400, 300), 0xFF0000u);
  mgr->CloseWindow("A");
  mgr->CloseWindow("B");
  Clear(0);
  mgr->Render();
  EXPECT_EQ(Pixel(400, 300), 0u);

  mgr->SetAlpha(0);  // every registered screen, open or not
  EXPECT_EQ(a->GetBackground()->GetAlpha(), 0);
  EXPECT_EQ(b->GetBackground()->GetAlpha(), 0);
}

TEST_F(WinMgrTest, MessagesReachTheActiveWindowRelativeToIt) {
  mgr->OpenWindow("B");  // at (100, 100)
  log.clear();
  const int at = MAKELPARAM(150, 120);
  const int negative = static_cast<int>(MAKELPARAM(-5, -20));
  struct {
    unsigned msg, w;
    int l;
    const char* want;
  } cases[] = {
      {WM_MOUSEMOVE, 0, at, "B.Move 50,20,0"},
      {WM_MOUSEMOVE, 0, negative, "B.Move -105,-120,0"},
      {WM_LBUTTONDOWN, MK_LBUTTON, at, "B.Down 50,20,1"},
      {WM_RBUTTONDOWN, MK_RBUTTON, at, "B.Down 50,20,2"},
      {WM_MBUTTONDOWN, MK_MBUTTON, at, "B.Down 50,20,16"},
      {WM_LBUTTONUP, 0, at, "B.Up 50,20,1"},
      {WM_RBUTTONUP, 0, at, "B.Up 50,20,2"},
      {WM_RBUTTONUP, MK_LBUTTON, at, "B.Up 50,20,3"},
      {WM_MBUTTONUP, MK_SHIFT, at, "B.Up 50,20,20"},
      {WM_KEYDOWN, VK_ESCAPE, 0x10001, "B.KeyDown 27,65537"},
      {WM_KEYUP, 'A', 0x1E0001, "B.KeyUp 65,1966081"},
      {WM_CHAR, 'a', 0, nullptr},
  };
  for (auto& c : cases) {
    log.clear();
    EXPECT_TRUE(mgr->HandleMessage(c.msg, c.w, c.l));
    // Only the first call: the window routes on to its children itself.
    if (c.want) {
      ASSERT_FALSE(log.empty()) << c.want;
      EXPECT_EQ(log[0], c.want);
    } else {
      EXPECT_TRUE(log.empty()) << c.msg;
    }
  }

  // Ignored while disabled, hidden or with nothing open.
  auto ignored = [&] {
    log.clear();
    EXPECT_TRUE(mgr->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, at));
    return log.empty();
  };
  mgr->SetEnabled(false);
  EXPECT_TRUE(ignored());
  mgr->SetEnabled(true);
  mgr->SetShown(false);
  EXPECT_TRUE(ignored());
  mgr->SetShown(true);
  mgr->CloseWindow("B");
  EXPECT_TRUE(ignored());
}

TEST_F(WinMgrTest, LanguageTicksAndCancel) {
  const struct {
    int index;
    const char* language;
  } cases[] = {{0, "English"}, {1, "German"}, {2, "English"}, {-1, "English"}};
  for (auto& c : cases) {
    log.clear();
    mgr->SetLanguageIndex(c.index);
    const std::string want = std::string(".Language ") + c.language;
    EXPECT_EQ(log, (CallLog{"A" + want, "B" + want})) << c.index;
    EXPECT_EQ(b->GetLanguage(), c.language);
  }

  EXPECT_FALSE(mgr->OnCancel());  // nothing open
  log.clear();
  mgr->Update(3);
  EXPECT_TRUE(log.empty());
  mgr->OpenWindow("A");
  mgr->OpenWindow("B");
  log.clear();
  mgr->Update(3);
  EXPECT_EQ(log, (CallLog{"B.Tick 3"}));
  EXPECT_FALSE(mgr->OnCancel());  // a screen without a "btnCancel" button
}

// --- Real platform messages ---

TEST_F(WinMgrTest, SdlMouseEventsThroughThePumpReachTheChildUnderThePointer) {
  new RecWindow(&log, dev, b, "button", 100, 50, 183, 64, "");  // owned by b
  mgr->OpenWindow("B");  // at (100, 100): the button spans (200, 150)-(383, 214)
  {
    InputWindow window(mgr);
    ASSERT_TRUE(window.hwnd);
    log.clear();
    PushSdlClick(window.hwnd, 250, 170);
    PumpMessages();
  }

  CallLog buttonCalls;
  for (auto& line : log)
    if (line.rfind("button.", 0) == 0) buttonCalls.push_back(line);
  EXPECT_EQ(buttonCalls, (CallLog{"button.Enter", "button.Move 50,20,0", "button.SetFocus", "button.Down 50,20,1",
                                  "button.Up 50,20,1", "button.Up 50,20,1", "button.Move 50,20,1"}));
}

}  // namespace
