// Buttons, push buttons, track bars and progress bars: press-drag-release,
// state pictures, values from points and the step grid, fills.
#include <cmath>

#include "Command.h"
#include "GfxProgressBar.h"
#include "GfxPushButton.h"
#include "GfxTrackBar.h"
#include "Image.h"
#include "Observer.h"
#include "ui_fixture.h"

namespace {

using ControlsTest = UiTest;

// Counts into the caller's variable, so the number can still be read whatever happens to the
// command itself.
struct CountCmd : Command {
  int* runs;
  explicit CountCmd(int* r) : runs(r) {}
  void Execute() override { ++*runs; }
};

struct CountObserver : Observer {
  int updates = 0;
  void Update(Subject*) override { ++updates; }
};

// Replays short mouse sequences on a button spanning x 10 to 110. The point x = 300 lies on a
// second button, so leaving the first one means entering another control, not just empty space.
TEST_F(ControlsTest, ButtonClicksOnlyWhenReleasedOnIt) {
  // m x flags: a move; d: a left press; r: a right press; u: a release.
  struct Case {
    const char* what;
    std::vector<std::tuple<char, int, unsigned>> events;  // kind, x, flags
    bool enabled;
    int runs;
  } cases[] = {
      {"press and release on it", {{'m', 20, 0}, {'d', 20, 1}, {'u', 20, 1}}, true, 1},
      {"release outside", {{'m', 20, 0}, {'d', 20, 1}, {'m', 300, 1}, {'u', 300, 1}}, true, 0},
      {"away and back", {{'m', 20, 0}, {'d', 20, 1}, {'m', 300, 1}, {'m', 30, 1}, {'u', 30, 1}}, true, 1},
      {"poller moves without flags: away", {{'m', 20, 0}, {'d', 20, 1}, {'m', 300, 0}, {'u', 300, 1}}, true, 0},
      {"poller moves without flags: back", {{'m', 20, 0}, {'d', 20, 1}, {'m', 300, 0}, {'m', 30, 0}, {'u', 30, 1}}, true, 1},
      {"right button", {{'m', 20, 0}, {'r', 20, 2}, {'u', 20, 2}}, true, 0},
      {"disabled", {{'m', 20, 0}, {'d', 20, 1}, {'u', 20, 1}}, false, 0},
  };
  for (const Case& c : cases) {
    // A new window for each case keeps a press left over from one sequence out of the next.
    Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
    int runs = 0;
    auto* button = new GfxButton(dev, &root, "btn", 10, 10, 100, 50, new CountCmd(&runs));
    new GfxButton(dev, &root, "other", 250, 10, 100, 50, nullptr);
    button->SetEnabled(c.enabled);
    for (auto [kind, x, flags] : c.events) {
      // Some cases send moves with flags of 0 between press and release. Such a move must not be
      // taken for a release, or coming back would no longer click.
      if (kind == 'm') root.OnMouseMove(x, 20, flags);
      if (kind == 'd' || kind == 'r') root.OnButtonDown(x, 20, flags);
      if (kind == 'u') root.OnButtonUp(x, 20, flags);
    }
    EXPECT_EQ(runs, c.runs) << c.what;
    // However the sequence ends, even with a release over the other button, no press may remain.
    EXPECT_FALSE(button->IsArmed()) << c.what;
    EXPECT_FALSE(button->IsPushed()) << c.what;
  }
}

TEST_F(ControlsTest, ClickDropsTheHotStateBeforeTheCommand) {
  struct HotProbe : Command {
    // Points to the caller's pointer, because the probe has to exist before the button that
    // receives it.
    GfxButton** button;
    // Starts as true, so the check also fails if the command never runs.
    bool hotSeen = true;
    explicit HotProbe(GfxButton** b) : button(b) {}
    void Execute() override { hotSeen = (*button)->IsHot(); }
  };
  GfxButton* button = nullptr;
  auto* probe = new HotProbe(&button);
  Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
  button = new GfxButton(dev, &root, "btn", 10, 10, 100, 50, probe);
  root.OnMouseMove(20, 20, 0);
  EXPECT_TRUE(button->IsHot());
  button->Click();
  // Has to be read before the command is replaced below, which deletes the probe.
  EXPECT_FALSE(probe->hotSeen);
  button->SetCommand(nullptr);  // deletes the probe
  button->Click();              // no command: nothing
}

TEST_F(ControlsTest, PushButtonShowsItsStatePictureWithoutFallback) {
  WriteSolidTga("n.tga", 8, 8, 0xFF0000FF);
  WriteSolidTga("h.tga", 8, 8, 0xFF00FF00);
  WriteSolidTga("p.tga", 8, 8, 0xFFFF0000);
  Window root(dev, nullptr, "root", 0, 0, 400, 300, "");
  auto* b = new GfxPushButton(dev, &root, "btn", 100, 100, 40, 20, "n.tga", "h.tga", "p.tga", "", nullptr);
  auto colourAt = [&] {
    // Repaints the background first, so a button that draws nothing shows 0x101010 and not the
    // picture of the previous state.
    Clear(0x101010);
    root.Render();
    return Pixel(110, 110);
  };
  // The file colours carry alpha in the top byte, while the pixel read back has none: 0xFF0000FF
  // becomes 0x0000FF.
  EXPECT_EQ(colourAt(), 0x0000FFu);
  root.OnMouseMove(110, 110, 0);
  EXPECT_EQ(colourAt(), 0x00FF00u);
  root.OnButtonDown(110, 110, 1);
  EXPECT_EQ(colourAt(), 0xFF0000u);
  root.OnButtonUp(110, 110, 1);
  b->SetEnabled(false);
  EXPECT_EQ(colourAt(), 0x101010u);  // no disabled picture: nothing, not the normal one
  b->SetScale(2, 2);
  // Enabled again because the disabled state has no picture, and the checks below need one.
  b->SetEnabled(true);
  b->SetHot(false);
  // The scale applies to size and position alike: 40 becomes 80 and x = 100 becomes 200.
  EXPECT_EQ(b->GetStateImage()->GetWidth(), 80);
  EXPECT_EQ(b->GetStateImage()->GetX(), 200);
  // Alpha is clamped to 255.
  b->SetAlpha(500);
  EXPECT_EQ(b->GetStateImage()->GetAlpha(), 255);
}

class ControlsTrackBar : public ControlsTest {
 protected:
  // The options' volume bar: 267 wide, margins 60 and 60, 0..100, step 10.
  GfxTrackBar* VolumeBar(Window* parent, int* runs) {
    WriteSolidTga("slider.tga", 60, 48, 0xFFFFFFFF);
    return new GfxTrackBar(dev, parent, "musicVol", 115, 295, 267, 40, "", "", "slider.tga", true, 60, 48, 60, 60, 0,
                           100, 10, false, runs ? new CountCmd(runs) : nullptr);
  }
};

// Compares each point with a worked value and counts the real changes, since command and observer
// must react to changes and not to calls.
TEST_F(ControlsTrackBar, PointsMapToValuesOnTheStepGrid) {
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  int runs = 0;
  GfxTrackBar* bar = VolumeBar(&root, &runs);
  CountObserver watcher;
  bar->Attach(&watcher);
  // 267 less the two margins of 60.
  EXPECT_EQ(bar->GetLength(), 147);
  // value = trunc(100 * p / 147) snapped down to 10, p = x - 60 within 0..147
  struct {
    // The last three sit around a step: 135 gives p = 75 and 51.0, 134 gives 50.3, and both snap
    // to 50; 133 gives 49.7, which snaps down to 40. Points in or beyond the margins count as the
    // nearer end.
    int x, value;
  } cases[] = {{60, 0}, {207, 100}, {120, 40}, {0, 0}, {400, 100}, {135, 50}, {134, 50}, {133, 40}};
  // The bar starts at its minimum of 0, so the first case is no change.
  int changes = 0, last = 0;
  for (auto& c : cases) {
    bar->SetValueFromPoint(c.x, 10);
    EXPECT_EQ(bar->GetValue(), c.value) << c.x;
    if (c.value != last) ++changes;
    last = c.value;
  }
  EXPECT_EQ(runs, changes);
  EXPECT_EQ(watcher.updates, changes);

  // SetValue clamps and snaps, runs the command on a change, tells nobody.
  bar->SetValue(55);
  EXPECT_EQ(bar->GetValue(), 50);
  const int runsAfter = runs;
  // 59 snaps to the 50 already held, so the command must not run again.
  bar->SetValue(59);
  EXPECT_EQ(runs, runsAfter);
  bar->SetValue(-30);
  EXPECT_EQ(bar->GetValue(), 0);
  bar->SetValue(1000);
  EXPECT_EQ(bar->GetValue(), 100);
  EXPECT_EQ(watcher.updates, changes);
  bar->SetRange(0, 50);  // not re-clamped
  EXPECT_EQ(bar->GetValue(), 100);
  // The watcher is destroyed before the window, so it has to leave the bar first.
  bar->Detach(&watcher);
}

TEST_F(ControlsTrackBar, DraggingMovesTheSliderCentredOnItsPoint) {
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  GfxTrackBar* bar = VolumeBar(&root, nullptr);
  root.OnMouseMove(115 + 100, 300, 0);
  root.OnButtonDown(115 + 100, 300, 1);  // p = 40: 27.2 -> 20
  EXPECT_EQ(bar->GetValue(), 20);
  root.OnMouseMove(115 + 180, 300, 1);  // p = 120: 81.6 -> 80
  EXPECT_EQ(bar->GetValue(), 80);
  root.OnButtonUp(115 + 180, 300, 1);
  // This point would give 0 if the drag were still on.
  root.OnMouseMove(115 + 60, 300, 1);  // released: no longer dragging
  EXPECT_EQ(bar->GetValue(), 80);
  // offset = 80 * 147 / 100 = 117; the slider's centre at x = 115 + 117 + 60
  const Image* slider = bar->GetSlider();
  EXPECT_EQ(slider->GetX(), 115 + 117 + 60);
  // Halfway down the bar's height of 40.
  EXPECT_EQ(slider->GetY(), 295 + 20);
  // The picture's position is its centre, so the corner lies half of 60 to the left and half of 48
  // above.
  EXPECT_EQ(slider->GetQuad()[0].x, 115 + 117 + 60 - 30);
  EXPECT_EQ(slider->GetQuad()[0].y, 295 + 20 - 24);
}

TEST_F(ControlsTrackBar, VerticalBarsAndDegenerateBars) {
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  WriteSolidTga("slider.tga", 20, 20, 0xFFFFFFFF);
  auto* down = new GfxTrackBar(dev, &root, "down", 0, 0, 20, 110, "", "", "slider.tga", false, 20, 20, 5, 5, 0, 10, 1,
                               true, nullptr);
  auto* up = new GfxTrackBar(dev, &root, "up", 50, 0, 20, 110, "", "", "slider.tga", false, 20, 20, 5, 5, 0, 10, 1,
                             false, nullptr);
  // The travel is 110 - 5 - 5 = 100 for a range of 10, so 30 gives 3. The second bar measures from
  // its lower end, which turns the same point into 7.
  down->SetValueFromPoint(0, 35);  // p = 30 of 100
  EXPECT_EQ(down->GetValue(), 3);
  up->SetValueFromPoint(0, 35);  // p = 110 - 5 - 35 = 70
  EXPECT_EQ(up->GetValue(), 7);

  // A step of 0 counts as 1; no travel maps every point to the minimum.
  auto* zeroStep = new GfxTrackBar(dev, &root, "zeroStep", 0, 200, 100, 20, "", "", "", true, 10, 10, 0, 0, 5, 15, 0,
                                   false, nullptr);
  // Snapping to a step of 0 would mean dividing by zero; with a step of 1, the 12 stays as it is.
  zeroStep->SetValue(12);
  EXPECT_EQ(zeroStep->GetValue(), 12);
  auto* noTravel = new GfxTrackBar(dev, &root, "noTravel", 0, 300, 100, 20, "", "", "", true, 10, 10, 50, 50, 5, 15,
                                   1, false, nullptr);
  // The margins of 50 and 50 use up the whole width of 100, leaving no length to divide by.
  EXPECT_EQ(noTravel->GetLength(), 0);
  noTravel->SetValueFromPoint(70, 5);
  EXPECT_EQ(noTravel->GetValue(), 5);

  // An empty range draws no slider.
  auto* empty = new GfxTrackBar(dev, &root, "empty", 100, 400, 100, 20, "", "", "slider.tga", true, 20, 20, 0, 0, 0, 0,
                                1, false, nullptr);
  Clear(0);
  // Renders this bar alone, as the other bars in the window would draw their own sliders.
  empty->Render();
  const kxtest::Picture picture(dev);
  // Samples 20 pixels beyond either end too, because a slider centred on an end would stick out of
  // the bar by 10.
  for (int x = 80; x < 220; x += 5) EXPECT_EQ(picture.At(x, 410) & 0xFFFFFF, 0u) << x;
}

TEST_F(ControlsTest, ProgressBarFillsFromTheFormula) {
  WriteSolidTga("bar.tga", 256, 64, 0xFFFF0000);
  Window root(dev, nullptr, "root", 0, 0, 800, 600, "");
  auto* h = new GfxProgressBar(dev, &root, "h", 100, 100, 256, 64, "", "bar.tga", 59, 19, 0, 100, true);
  CountObserver watcher;
  h->Attach(&watcher);
  // available = 256 - 2 * 59 = 138; filled = value * 138 / 100 + 2
  struct {
    int set, value;
    // At 50 this is 69 + 2 = 71, and at 33 it is 45.54 + 2 = 47.54, so the width keeps its
    // fraction. Values outside 0 to 100 are clamped before the formula.
    float width;
  } cases[] = {{0, 0, 2}, {50, 50, 71}, {100, 100, 140}, {150, 100, 140}, {-20, 0, 2}, {33, 33, 33 * 1.38f + 2}};
  int changes = 0, last = 0;
  for (auto& c : cases) {
    h->SetValue(c.set);
    EXPECT_EQ(h->GetValue(), c.value);
    EXPECT_FLOAT_EQ(h->GetBar()->GetWidth(), c.width) << c.set;
    // The 2 extra pixels are one on each side, which is why the fill also starts one pixel before
    // the margin.
    EXPECT_EQ(h->GetBar()->GetHeight(), 64 - 38 + 2);
    EXPECT_EQ(h->GetBar()->GetX(), 100 + 59 - 1);
    EXPECT_EQ(h->GetBar()->GetY(), 100 + 19 - 1);
    if (c.value != last) ++changes;
    last = c.value;
  }
  // The repeated 100 and the initial 0 are not changes, so four updates are expected from six
  // calls.
  EXPECT_EQ(watcher.updates, changes);
  h->Detach(&watcher);

  // Vertical, filling upward: top = ceil(Y + 59 + available - filled) + 1.
  WriteSolidTga("barv.tga", 64, 256, 0xFF00FF00);
  auto* v = new GfxProgressBar(dev, &root, "v", 500, 100, 64, 256, "", "barv.tga", 19, 59, 0, 100, false);
  v->SetValue(50);
  EXPECT_EQ(v->GetBar()->GetHeight(), 71);
  // The fill keeps its lower end and grows upward, so its top is at 227 when half full.
  EXPECT_EQ(v->GetBar()->GetY(), 100 + 59 + 138 - 71 + 1);
  EXPECT_EQ(v->GetBar()->GetWidth(), 64 - 38 + 2);
  Clear(0);
  root.Render();
  // One row below the top edge at 227 is coloured, while row 225, just above it, must still be
  // background.
  EXPECT_EQ(Pixel(520, 100 + 59 + 138 - 71 + 2), 0x00FF00u);
  EXPECT_EQ(Pixel(520, 100 + 59 + 138 - 71 - 1), 0u);
  // The fill runs from 158 to about 205, so 193 is inside and 208 is past its end.
  EXPECT_EQ(Pixel(158 + 35, 130), 0xFF0000u);  // h at 33: 47.54 wide from x = 158
  EXPECT_EQ(Pixel(158 + 50, 130), 0u);

  // An empty range shows the minimum fill.
  auto* flat = new GfxProgressBar(dev, &root, "flat", 0, 400, 256, 64, "", "bar.tga", 59, 19, 7, 7, true);
  // The value cannot leave 7, and with a span of 0 the formula has nothing to divide by, so just
  // the 2 extra pixels remain.
  flat->SetValue(9);
  EXPECT_EQ(flat->GetBar()->GetWidth(), 2);
}

}  // namespace
