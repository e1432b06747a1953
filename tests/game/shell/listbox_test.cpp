// List boxes, scroll bars and scrollable pictures: scroll range, hit index,
// selection, the highlight and the clipping of the list, stepping buttons,
// scrolling limits.
#include "Command.h"
#include "GfxImgListBox.h"
#include "GfxPushButton.h"
#include "GfxScrollBar.h"
#include "GfxScrollableImage.h"
#include "GfxTrackBar.h"
#include "Image.h"
#include "Observer.h"
#include "recording_window.h"
#include "ui_fixture.h"

namespace {

class ListBoxTest : public UiTest {
 protected:
  // The slot screens' list: 40, 130, 420 x 340, no scroll bar, items 32 high,
  // margins 12, highlight 0x806080C0.
  GfxImgListBox* SlotList(Window* parent, Command* onSelect = nullptr, int scrollWidth = 0) {
    return new GfxImgListBox(dev, parent, "slots", 40, 130, 420, 340, "", "", "", "", scrollWidth, 0, 0, 0, {}, {}, 12,
                             12, 32, 0x806080C0, onSelect);
  }
  void AddItems(GfxImgListBox* list, int n, const char* file = "item.tga") {
    for (int i = 0; i < n; ++i) ASSERT_EQ(list->AddItem(Image::CreateFromFile(dev, file, 0, 0, 0.5f, 0, 0)), i + 1);
  }
};

struct Trace : Command, Observer {
  CallLog* log;
  explicit Trace(CallLog* l) : log(l) {}
  void Execute() override { log->push_back("command"); }
  void Update(Subject*) override { log->push_back("notified"); }
};

TEST_F(ListBoxTest, ScrollRangeHitIndexAndSelection) {
  WriteSolidTga("item.tga", 380, 32, 0xFF808080);
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  CallLog log;
  Trace trace(&log);
  GfxImgListBox* list = SlotList(&root, &trace);
  list->Attach(&trace);
  EXPECT_NE(root.FindChild("slotsScroller"), nullptr);  // the parent's child
  EXPECT_EQ(list->AddItem(nullptr), -1);
  AddItems(list, 10);
  // max(0, 32 * 10 - 340 + 2 * 12)
  EXPECT_EQ(list->GetScrollBar()->GetTrack()->GetMaximum(), 4);

  // index = (32 / 2 + y + scroll - 2 * 12) / 32, truncated
  struct {
    int y, index;
  } hits[] = {{60, 1}, {20, 0}, {0, 0}, {39, 0}, {40, 1}, {330, 10 - 0}};
  for (auto& h : hits) {
    list->SetSelection(-1);
    list->OnButtonDown(100, h.y, 1);
    EXPECT_EQ(list->GetSelection(), h.index < 10 ? h.index : -1) << h.y;
  }

  log.clear();
  list->SetSelection(3);
  EXPECT_EQ(log, (CallLog{"notified", "command"}));
  log.clear();
  list->SetSelection(3);
  list->SetSelection(10);  // at the count: ignored
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list->GetSelection(), 3);
  list->SetSelection(-7);
  EXPECT_EQ(list->GetSelection(), -1);
  EXPECT_EQ(log, (CallLog{"notified", "command"}));

  // Dragging with the button held moves the selection; the poller's moves
  // without flags do not.
  list->OnMouseMove(100, 60, 1);
  EXPECT_EQ(list->GetSelection(), 1);
  list->OnMouseMove(100, 92, 0);
  EXPECT_EQ(list->GetSelection(), 1);
  list->Detach(&trace);
}

TEST_F(ListBoxTest, HighlightBlendsAndTheListClipsItsItems) {
  WriteSolidTga("item.tga", 300, 32, 0xFF00FF00);
  WriteSolidTga("tall.tga", 512, 512, 0xFFFF0000);
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  GfxImgListBox* list = SlotList(&root);
  AddItems(list, 9);
  ASSERT_EQ(list->AddItem(Image::CreateFromFile(dev, "tall.tga", 0, 0, 0.5f, 0, 0)), 10);
  list->SetSelection(2);
  const D3DCOLOR back = 0x204060;
  Clear(back);
  root.Render();
  // Items from x = 40 + 12 + 4, rows from y = 130 + 12; the highlight
  // reaches 4 pixels further on each side.
  const int row2 = 142 + 2 * 32 + 10;
  const double a = 0x80 / 255.0;
  auto mix = [&](int hi, int lo) { return int(hi * a + lo * (1 - a) + 0.5); };
  EXPECT_TRUE(RgbNear(Pixel(53, row2), D3DCOLOR(mix(0x60, 0x20) << 16 | mix(0x80, 0x40) << 8 | mix(0xC0, 0x60))));
  EXPECT_EQ(Pixel(53, 142 + 32 + 10), back);  // row 1: not selected
  EXPECT_EQ(Pixel(100, row2), 0x00FF00u);     // the item over its highlight
  EXPECT_EQ(Pixel(100, 142 + 9 * 32 + 5), 0xFF0000u);
  // The tall last item stops at the list area's bottom: 130 + 340 - 12.
  EXPECT_EQ(Pixel(100, 457), 0xFF0000u);
  EXPECT_EQ(Pixel(100, 458), back);
  EXPECT_EQ(Pixel(100, 520), back);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 800u);  // restored
}

TEST_F(ListBoxTest, ScrollBarStepsTheTrackAndTakesPointsAtItsSide) {
  WriteSolidTga("item.tga", 300, 32, 0xFF00FF00);
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  // A scroll bar 20 wide: buttons 20 x 20, the track between them.
  auto* list = new GfxImgListBox(dev, &root, "slots", 40, 130, 420, 340, "", "", "", "", 20, 20, 20, 8, {}, {}, 12, 12,
                                 32, 0x806080C0, nullptr);
  AddItems(list, 20);  // max = 640 - 340 + 24 = 324
  GfxScrollBar* bar = list->GetScrollBar();
  GfxTrackBar* track = bar->GetTrack();
  EXPECT_EQ(track->GetMaximum(), 324);
  EXPECT_NE(bar->FindChild("slotsScrollerbtnLo"), nullptr);
  EXPECT_NE(bar->FindChild("slotsScrollerBar"), nullptr);
  // The lower button (bottom) steps down the list, the upper one up, to 0.
  auto click = [&](int x, int y) {
    root.OnMouseMove(x, y, 0);
    root.OnButtonDown(x, y, 1);
    root.OnButtonUp(x, y, 1);
  };
  click(40 + 410, 130 + 330);
  EXPECT_EQ(track->GetValue(), 8);
  click(40 + 410, 130 + 330);
  EXPECT_EQ(track->GetValue(), 16);
  click(40 + 410, 130 + 5);
  EXPECT_EQ(track->GetValue(), 8);
  for (int i = 0; i < 3; ++i) click(40 + 410, 130 + 5);
  EXPECT_EQ(track->GetValue(), 0);  // stops at its minimum
  EXPECT_EQ(list->GetSelection(), -1);  // points beside the list went to the bar

  // Within the scroll bar, the parts' right and bottom edges are outside them.
  Window* lo = bar->FindChild("slotsScrollerbtnLo");
  bar->OnMouseMove(5, 340 - 20, 0);
  EXPECT_TRUE(lo->IsHot());
  bar->OnMouseMove(5, 340 - 21, 0);
  EXPECT_FALSE(lo->IsHot());

  // A release always reaches the scroll bar: a step button pressed before
  // the list was disabled is let go, not left armed for a later release.
  list->OnMouseMove(410, 330, 0);
  list->OnButtonDown(410, 330, 1);
  ASSERT_TRUE(static_cast<GfxButton*>(lo)->IsArmed());
  list->SetEnabled(false);
  list->OnButtonUp(410, 330, 1);
  EXPECT_FALSE(static_cast<GfxButton*>(lo)->IsArmed());
}

TEST_F(ListBoxTest, ScrollableImageStopsAtItsLimits) {
  WriteSolidTga("page.tga", 100, 300, 0xFFFFFFFF);
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  auto* page = new GfxScrollableImage(dev, &root, "page", 100, 50, 140, 220, "page.tga", 20, 10, "");
  // View: x 120..220, y 60..260 (100 x 200); content 100 x 300.
  EXPECT_EQ(page->GetView().left, 120);
  EXPECT_EQ(page->GetView().bottom, 260);
  EXPECT_TRUE(page->IsScrollable());
  EXPECT_EQ(page->GetMinOffsetY(), -100);
  EXPECT_EQ(page->GetMinOffsetX(), 0);
  for (int i = 0; i < 20; ++i) page->ScrollBy(0, -15);
  EXPECT_EQ(page->GetOffsetY(), -100);
  EXPECT_EQ(page->GetPicture()->GetY(), 60 - 100);
  EXPECT_FALSE(page->IsScrolling());
  page->ScrollTo(0, -50);
  EXPECT_TRUE(page->IsScrolling());  // not strictly inside on x, but y moved down with room left
  Clear(0);
  root.Render();
  EXPECT_EQ(Pixel(150, 100), 0xFFFFFFu);
  EXPECT_EQ(Pixel(150, 55), 0u);  // above the view: clipped
  EXPECT_EQ(Pixel(150, 265), 0u);

  // Scaled by 2: the window moves to 200 and the margin counts once,
  // 20 * 2 = 40 in from the left; the picture stays at the view's corner.
  page->SetScale(2, 2);
  EXPECT_EQ(page->GetView().left, 200 + 40);
  EXPECT_EQ(page->GetPicture()->GetX(), 200 + 40);
}

// The story dialog's large frame (0, 0, 800 x 600, insets 65 and 70) on a
// 1024 x 768 screen: the view is inset by the margins times 1.28, rounded up.
TEST_F(ListBoxTest, AScaledStoryFrameInsetsItsViewByTheScaledMargins) {
  Close();
  Open(1024, 768);
  WriteSolidTga("text.tga", 400, 900, 0xFFFFFFFF);
  GfxScrollableImage frame(dev, nullptr, "winScroll", 0, 0, 800, 600, "text.tga", 65, 70, "");
  frame.SetScale(1.28f, 1.28f);
  const RECT& view = frame.GetView();
  EXPECT_EQ(view.left, 84);     // ceil(65 * 1.28)
  EXPECT_EQ(view.top, 90);      // ceil(70 * 1.28)
  EXPECT_EQ(view.right, 941);   // ceil(1024 - 83.2)
  EXPECT_EQ(view.bottom, 679);  // ceil(768 - 89.6)
  EXPECT_EQ(frame.GetPicture()->GetX(), 84);
  EXPECT_EQ(frame.GetPicture()->GetY(), 90);
}

}  // namespace
