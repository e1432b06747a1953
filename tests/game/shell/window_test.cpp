// Windows: observers, children and their order, input routing, scaling,
// fitting to the screen and drawing order.
#include <new>

#include "Image.h"
#include "Observer.h"
#include "Subject.h"
#include "recording_window.h"
#include "ui_fixture.h"

namespace {

using WindowTest = UiTest;

TEST(WindowObservers, BothSidesKeepTheirSets) {
  struct Counter : Observer {
    int updates = 0;
    void Update(Subject*) override { ++updates; }
  };
  Subject subject;
  // a lives in storage that outlasts it, so its address can still be asked
  // about once it is gone.
  alignas(Counter) unsigned char aStorage[sizeof(Counter)];
  auto* a = new (aStorage) Counter;
  Counter b;
  subject.Attach(a);
  // Attaching the same observer twice makes one entry, so the single Notify below leaves a at 1
  // update, not 2.
  subject.Attach(a);
  subject.Attach(&b);
  subject.Notify();
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b.updates, 1);
  a->~Counter();  // an observer that goes leaves the subject's set
  EXPECT_FALSE(subject.IsObservedBy(a));
  subject.Notify();
  EXPECT_EQ(b.updates, 2);
  subject.Detach(&b);
  subject.Notify();
  EXPECT_EQ(b.updates, 2);
  {
    Subject brief;
    brief.Attach(&b);
  }  // a subject that goes leaves the observer's set: b is destroyed cleanly below
}

TEST_F(WindowTest, ChildrenInByteOrderDuplicatesRefusedAndObserved) {
  Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
  // The names go in unsorted and come out by unsigned byte: B is 0x42, a 0x61, z 0x7A, and 0xC3 is
  // last. Compared as signed chars, 0xC3 would be negative and come first. root owns these
  // windows, so the test deletes none of them.
  for (const char* n : {"b", "B", "a", "\xC3x", "z"}) new Window(dev, &root, n, 0, 0, 10, 10, "");
  std::vector<std::string> order;
  for (auto& [name, child] : root.GetChildren()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b", "z", "\xC3x"}));

  Window* first = root.FindChild("a");
  EXPECT_TRUE(first->IsObservedBy(&root));
  auto* dup = new Window(dev, &root, "a", 5, 5, 10, 10, "");
  EXPECT_EQ(root.FindChild("a"), first);
  EXPECT_FALSE(dup->IsObservedBy(&root));
  delete dup;  // not owned by root: root must not delete it again
  EXPECT_EQ(root.FindChild("a"), first);
  EXPECT_EQ(root.FindChild("none"), nullptr);
}

TEST_F(WindowTest, BackgroundGivesTheSizeWhenWidthOrHeightIsZero) {
  WriteSolidTga("pic.tga", 64, 32, 0xFFFF0000);
  struct {
    int w, h;
    const char* file;
    // One zero side is enough for the picture to give both: 0 x 40 becomes 64 x 32, not 64 x 40.
    // Where no picture loads, the sizes asked for stand, so missing.tga keeps 0 x 40.
    float wantW, wantH;
  } cases[] = {{0, 40, "pic.tga", 64, 32}, {50, 0, "pic.tga", 64, 32}, {50, 40, "pic.tga", 50, 40},
               {0, 40, "missing.tga", 0, 40}, {0, 0, "", 0, 0}};
  for (auto& c : cases) {
    Window w(dev, nullptr, "w", 5, 6, c.w, c.h, c.file);
    EXPECT_EQ(w.GetWidth(), c.wantW) << c.w << " " << c.file;
    EXPECT_EQ(w.GetHeight(), c.wantH) << c.h << " " << c.file;
    EXPECT_EQ(w.GetBaseWidth(), c.wantW);
  }
}

TEST_F(WindowTest, HitTestIncludesRightAndBottomEdgesAndSkipsHidden) {
  Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
  auto* a = new Window(dev, &root, "a", 10, 10, 50, 50, "");
  auto* b = new Window(dev, &root, "b", 100, 10, 50, 50, "");
  struct {
    int x, y;
    // a covers 10 to 60 on both axes with both ends counted, so 60,60 hits while 61 on either axis
    // misses. The far corner of b is 150,60.
    Window* want;
  } cases[] = {{10, 10, a}, {60, 60, a}, {61, 20, nullptr}, {20, 61, nullptr}, {9, 20, nullptr}, {150, 60, b}};
  for (auto& c : cases) {
    RECT r{};
    EXPECT_EQ(root.ChildFromPoint(c.x, c.y, &r), c.want) << c.x << "," << c.y;
    if (c.want) {
      EXPECT_EQ(r.left, (LONG)c.want->GetX());
    }
  }
  RECT ra;
  a->GetRect(&ra);
  EXPECT_FALSE(PtInRect(&ra, POINT{60, 60}));  // unlike the rectangle function
  a->SetVisible(false);
  EXPECT_EQ(root.ChildFromPoint(20, 20, nullptr), nullptr);
}

// The routing rules, step by step: each step is one call on the root and the
// calls it makes on the children (and the root's hover and focus changes).
struct Step {
  const char* what;
  char kind;  // m move, d down, u up, k key down
  // For a key step x carries the key code and y is unused.
  int x, y;
  unsigned flags;
  std::vector<std::string> want;
};

class WindowRoutingTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    root = new RecWindow(&log, dev, nullptr, "root", 0, 0, 400, 300, "");
    a = new RecWindow(&log, dev, root, "a", 10, 10, 50, 50, "");
    b = new RecWindow(&log, dev, root, "b", 100, 10, 50, 50, "");
  }
  void TearDown() override {
    delete root;
    WindowTest::TearDown();
  }
  // The windows keep their hover and focus from one step to the next, so the order of the steps
  // matters; the log alone is emptied between them. root has to return true even when no child
  // gets a call.
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      log.clear();
      bool r = false;
      switch (s.kind) {
        case 'm': r = root->OnMouseMove(s.x, s.y, s.flags); break;
        case 'd': r = root->OnButtonDown(s.x, s.y, s.flags); break;
        case 'u': r = root->OnButtonUp(s.x, s.y, s.flags); break;
        case 'k': r = root->OnKeyDown(s.x, s.flags); break;
      }
      EXPECT_TRUE(r) << s.what;
      // rfind from position 0 gives 0 when the line starts with the prefix and npos otherwise, so
      // a line is kept when it starts with none of the four. The root.Hover and root.Focus lines
      // therefore stay.
      std::vector<std::string> got;
      for (auto& line : log)
        if (line.rfind("root.Move", 0) && line.rfind("root.Down", 0) && line.rfind("root.Up", 0) &&
            line.rfind("root.Key", 0))
          got.push_back(line);
      EXPECT_EQ(got, s.want) << s.what;
    }
  }
  CallLog log;
  RecWindow* root = nullptr;
  RecWindow* a = nullptr;
  RecWindow* b = nullptr;
};

TEST_F(WindowRoutingTest, PressDragAwayAndBackReleaseOnTheButton) {
  // Children get points relative to their own corner: 20,20 less a's 10,10 is 10,10. The press
  // gives a the focus, and while the button is held b is not entered at 120,20. A press on empty
  // space logs a.KillFocus but no root.Focus line.
  Run({
      {"hover a", 'm', 20, 20, 0, {"a.Enter", "root.Hover a", "a.Move 10,10,0"}},
      {"press a", 'd', 20, 20, 1, {"a.SetFocus", "root.Focus a", "a.Down 10,10,1"}},
      {"drag onto b: only the focus may be hovered", 'm', 120, 20, 1, {"a.Leave", "root.Hover none"}},
      {"drag back onto a", 'm', 25, 25, 1, {"a.Enter", "root.Hover a", "a.Move 15,15,1"}},
      {"release on a: twice, then the move again", 'u', 25, 25, 1, {"a.Up 15,15,1", "a.Up 15,15,1", "a.Move 15,15,1"}},
      {"key to the focus", 'k', 65, 0, 7, {"a.KeyDown 65,7"}},
      {"move to nothing", 'm', 300, 200, 0, {"a.Leave", "root.Hover none"}},
      {"press on nothing clears the focus quietly", 'd', 300, 200, 1, {"a.KillFocus"}},
      {"keys with no focus go nowhere", 'k', 65, 0, 0, {}},
  });
  EXPECT_EQ(root->GetFocusChild(), nullptr);
}

TEST_F(WindowRoutingTest, ReleaseOutsideGoesToTheFocusChild) {
  // The corner of b is 100,10, so the release at 20,20 reaches it as -80,10, a point outside it.
  // The release does not take the focus away from b.
  Run({
      {"hover b", 'm', 120, 20, 0, {"b.Enter", "root.Hover b", "b.Move 20,10,0"}},
      {"press b", 'd', 120, 20, 1, {"b.SetFocus", "root.Focus b", "b.Down 20,10,1"}},
      {"drag onto a", 'm', 20, 20, 1, {"b.Leave", "root.Hover none"}},
      {"release over a: b hears it, a is not hovered", 'u', 20, 20, 1, {"b.Up -80,10,1", "root.Hover none"}},
  });
  EXPECT_EQ(root->GetFocusChild(), b);
  EXPECT_EQ(root->GetHoverChild(), nullptr);
}

TEST_F(WindowRoutingTest, HiddenOrDisabledWindowsGetNothing) {
  // A disabled child still becomes the hover child, but IsHot stays false and the press brings it
  // neither the focus nor a Down call.
  a->SetEnabled(false);
  Run({
      {"a disabled is hovered but not moved", 'm', 20, 20, 0, {"a.Enter", "root.Hover a"}},
      {"nor pressed", 'd', 20, 20, 1, {}},
  });
  EXPECT_FALSE(a->IsHot());
  // The point 120,20 lies on b, which is visible and enabled, so the silence comes from root's own
  // state. root is shown again before it is disabled, which tests the two states apart.
  root->SetVisible(false);
  Run({{"hidden root", 'm', 120, 20, 0, {}}, {"hidden root press", 'd', 120, 20, 1, {}}});
  root->SetVisible(true);
  root->SetEnabled(false);
  Run({{"disabled root", 'm', 120, 20, 0, {}}});
}

TEST_F(WindowRoutingTest, FocusChangesAndShowClearTheHover) {
  root->SetFocusChild(a);
  log.clear();
  root->SetFocusChild(b);
  EXPECT_EQ(log, (CallLog{"a.KillFocus", "b.SetFocus", "root.Focus b"}));
  EXPECT_TRUE(b->IsFocused());
  EXPECT_FALSE(a->IsFocused());
  log.clear();
  root->SetFocusChild(b);
  EXPECT_TRUE(log.empty());
  root->OnMouseMove(20, 20, 0);
  ASSERT_EQ(root->GetHoverChild(), a);
  EXPECT_TRUE(a->IsHot());
  log.clear();
  // The qualified call runs Window's own OnShow and skips any override in RecWindow. The hover
  // child is dropped without a Leave call to a.
  root->Window::OnShow();
  EXPECT_EQ(root->GetHoverChild(), nullptr);
  EXPECT_EQ(log, (CallLog{"root.Hover none"}));
}

TEST_F(WindowTest, ScaleReachesChildrenWithTheSameFactors) {
  Window root(dev, nullptr, "root", 10, 20, 400, 300, "");
  auto* child = new Window(dev, &root, "c", 50, 40, 100, 30, "");
  auto* grand = new Window(dev, child, "g", 5, 6, 10, 10, "");
  // Positions scale along with sizes, root's own included. Across, the grandchild lands at 10*2 +
  // 50*2 + 5*2 = 130, and down at 20*3 + 40*3 + 6*3 = 198.
  root.SetScale(2, 3);
  EXPECT_EQ(child->GetScaleX(), 2);
  EXPECT_EQ(grand->GetScaleY(), 3);
  EXPECT_EQ(child->GetX(), 100);
  EXPECT_EQ(child->GetHeight(), 90);
  EXPECT_EQ(grand->GetScreenX(), 20 + 100 + 10);
  EXPECT_EQ(grand->GetScreenY(), 60 + 120 + 18);
  root.SetScale(0, 1);  // 0 keeps the x factor
  EXPECT_EQ(root.GetScaleX(), 2);
  EXPECT_EQ(grand->GetScaleX(), 2);
  EXPECT_EQ(grand->GetScaleY(), 1);
}

// Each factor is the screen size over the 800 x 600 design size: 1280/800 = 1.6 and 720/600 = 1.2.
// The scaled window is then centred: 600 wide becomes 960, leaving (1280 - 960) / 2 = 160 on the
// left. The child at 100 follows to 160 + 100*1.6 = 320, and so does its background.
TEST_F(WindowTest, FitToScreenScalesPerAxisAndCentres) {
  struct {
    UINT W, H;
    int w, h;
    float sx, sy, x, y, width, height;
  } cases[] = {
      {1024, 768, 800, 600, 1.28f, 1.28f, 0, 0, 1024, 768},
      {1024, 768, 600, 400, 1.28f, 1.28f, 128, 128, 768, 512},
      {1280, 720, 800, 600, 1.6f, 1.2f, 0, 0, 1280, 720},
      {1280, 720, 600, 400, 1.6f, 1.2f, 160, 120, 960, 480},
  };
  WriteSolidTga("bg.tga", 16, 16, 0xFFFF0000);
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " " + std::to_string(c.w));
    // The screen is opened anew for each size. w and its child are destroyed at the end of the
    // loop body, before the next Close.
    Close();
    Open(c.W, c.H);
    Window w(dev, nullptr, "w", 0, 0, c.w, c.h, "");
    auto* child = new Window(dev, &w, "c", 100, 50, 183, 64, "bg.tga");
    w.FitToScreen(800, 600);
    EXPECT_FLOAT_EQ(w.GetScaleX(), c.sx);
    EXPECT_FLOAT_EQ(w.GetScaleY(), c.sy);
    EXPECT_FLOAT_EQ(w.GetX(), c.x);
    EXPECT_FLOAT_EQ(w.GetBaseX(), c.x);
    EXPECT_FLOAT_EQ(w.GetY(), c.y);
    EXPECT_FLOAT_EQ(w.GetBaseY(), c.y);
    EXPECT_FLOAT_EQ(w.GetWidth(), c.width);
    EXPECT_FLOAT_EQ(w.GetHeight(), c.height);
    EXPECT_FLOAT_EQ(child->GetScreenX(), c.x + 100 * c.sx);
    EXPECT_FLOAT_EQ(child->GetBackground()->GetX(), c.x + 100 * c.sx);
    EXPECT_FLOAT_EQ(child->GetBackground()->GetHeight(), 64 * c.sy);
  }
}

TEST_F(WindowTest, LaterNamesDrawOnTopEarlierNamesWinTheHit) {
  WriteSolidTga("red.tga", 32, 32, 0xFFFF0000);
  WriteSolidTga("blue.tga", 32, 32, 0xFF0000FF);
  Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
  // The squares span 100 to 132 and 110 to 142, so 120,120 lies in both, 138,138 in the blue one
  // alone and 105,105 in the red one alone. Drawing and hit testing agree with the same name
  // order: the last drawn covers, the first found wins.
  auto* later = new Window(dev, &root, "b", 100, 100, 32, 32, "red.tga");
  auto* earlier = new Window(dev, &root, "B", 110, 110, 32, 32, "blue.tga");
  Clear(0);
  root.Render();
  EXPECT_EQ(Pixel(120, 120), 0xFF0000u);  // "b" sorts after "B"
  EXPECT_EQ(Pixel(138, 138), 0x0000FFu);
  EXPECT_EQ(root.ChildFromPoint(120, 120, nullptr), earlier);

  later->SetVisible(false);
  Clear(0);
  root.Render();
  EXPECT_EQ(Pixel(120, 120), 0x0000FFu);
  EXPECT_EQ(Pixel(105, 105), 0u);
  root.SetVisible(false);
  Clear(0);
  root.Render();
  EXPECT_EQ(Pixel(120, 120), 0u);
  root.SetVisible(true);
  root.SetAlpha(300);  // no background: nothing to change, nothing breaks
  earlier->SetAlpha(-4);
  EXPECT_EQ(earlier->GetBackground()->GetAlpha(), 0);
}

}  // namespace
