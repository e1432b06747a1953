// The splash logo and the movies on the test clock: the logo's fade, the
// hold that draws nothing, space ending either, and each movie colour in the
// rectangle the window gives, with the movie's tone in the mix.
#include <dinput.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "ArtColours.h"
#include "DemoContent.h"
#include "GameMath.h"
#include "game_fixture.h"
#include "sound_measure.h"

namespace {

constexpr uint64_t kStepMicros = 1000000 / 60;

class SplashTest : public GameTest {
 protected:
  // A small window: every picture is read back whole.
  void SetUp() override {
    GameTest::SetUp();
    SetWindowSize(320, 240);
  }
  // A point of the logo's fill: 30 pixels in from its scaled top left.
  void WatchLogo(std::function<void(size_t)> onFrame = {}) {
    float target[2];
    GetRenderTargetSize(KX_Globals.Device, target);
    const float top = (target[1] - menuart::kLogoHeight * target[1] / DesignScreenHeight) * 0.5f;
    Watch(30, static_cast<int>(top) + 30, std::move(onFrame));
  }
};

TEST_F(SplashTest, TheLogoFadesInTwoStepsATickHoldsWithoutDrawingAndFadesOut) {
  StartGame();
  WatchLogo();
  game->ShowSplash();
  // One black screen, 128 passes in, 129 out: the first pass out comes
  // straight after the hold's last tick reading, so it is still at 256.
  ASSERT_EQ(seen.size(), 1u + 128u + 129u);
  EXPECT_EQ(seen[0].pixel, 0u);
  for (int k = 1; k <= 128; ++k)
    EXPECT_TRUE(ColourNear(seen[k].pixel, Scaled(menuart::kLogo & 0xFFFFFF, std::min(255, 2 * k), 255))) << k;
  for (int j = 0; j <= 128; ++j)
    EXPECT_TRUE(ColourNear(seen[129 + j].pixel, Scaled(menuart::kLogo & 0xFFFFFF, std::min(255, 256 - 2 * j), 255)))
        << j;
  // Between the last picture in and the first out, 120 ticks pass unseen.
  EXPECT_GE(seen[129].micros - seen[128].micros, 120 * kStepMicros);
  EXPECT_LE(seen[129].micros - seen[128].micros, 122 * kStepMicros);
}

TEST_F(SplashTest, SpaceEndsTheSplashAtOnceDuringTheFadeInOrTheHoldAndNoLogoSkipsIt) {
  StartGame();
  struct Case {
    size_t pressedAt;  // the Present during which space goes down
    size_t presents;   // pictures the splash shows in all
  };
  const Case cases[] = {{40, 40}, {129, 129}};
  for (const Case& c : cases) {
    seen.clear();
    WatchLogo([&](size_t n) {
      if (n == c.pressedAt) kxp::inputtest::SetKey(DIK_SPACE, true);
    });
    game->ShowSplash();
    EXPECT_EQ(seen.size(), c.presents) << c.pressedAt;
    kxp::inputtest::SetKey(DIK_SPACE, false);
    PollInput();
  }
  // Without the logo nothing shows.
  std::filesystem::remove_all(dir_ / "Gfx");
  std::filesystem::create_directory(dir_ / "Gfx");
  seen.clear();
  game->ShowSplash();
  EXPECT_TRUE(seen.empty());
}

// The rectangle of a 320 x 240 video in a 512 x 256 texture in the 320 x 240
// window: 309 wide from x 5, from y 4 to 251 (the video's own part ends at
// x 198, y 221); each colour of the movie shows there from its half second
// on, and its tone plays under it.
// The demo's own window of 800 x 600.
class MovieAtDemoSizeTest : public GameTest {};

// A 320 x 240 movie in a window of 800 x 600: the drawn width is
// 4/3 x (600 - 8) = 789, so the rectangle runs in x from (800 - 789) / 2 = 5
// to 794 and in y from 4 (to 635, which the client area cuts). The left
// edge at 5 holds only for a drawn width of 789 or 790 (a right end of 794
// or 795). Right of the video's own columns the rectangle shows the rest of
// the movie's texture, which is not the rectangle's to say, so the probes
// look at the left and top edges and inside the video.
TEST_F(MovieAtDemoSizeTest, TheMovieFillsXFrom5To794AndYFrom4) {
  StartGame();
  RECT r{};
  GetWindowRect(GameWindow, &r);
  ASSERT_EQ(r.right - r.left, 800);
  ASSERT_EQ(r.bottom - r.top, 600);
  const struct Probe {
    int x, y;
    bool inside;
  } probes[] = {{4, 300, false}, {5, 300, true}, {400, 300, true}, {400, 3, false}, {400, 4, true}};
  std::vector<uint32_t> got;
  int frames = 0;
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8* d, uint64_t, const std::vector<float>&) {
    if (++frames == 5)
      for (const Probe& p : probes) got.push_back(kxp::d3dtest::ReadPixel(d, p.x, p.y) & 0xFFFFFF);
    if (frames == 10) kxp::inputtest::SetKey(DIK_SPACE, true);
  });
  PlayOpeningMovie();
  kxp::frametest::SetFrameHook({});
  kxp::inputtest::SetKey(DIK_SPACE, false);
  PollInput();
  ASSERT_EQ(got.size(), std::size(probes));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << probes[i].x << ", " << probes[i].y);
    if (probes[i].inside)
      EXPECT_TRUE(ColourNear(got[i], demodata::kOpeningColours[0], 1));
    else
      EXPECT_EQ(got[i], 0u);
  }
}

TEST_F(SplashTest, TheMovieShowsEachColourFromItsDueTimeWithItsToneSpaceEndsItABadFileIsSkipped) {
  StartGame();
  Watch(100, 100);
  PlayOpeningMovie();
  // The black screen, then one picture a pass; the movie lasts two seconds.
  ASSERT_GE(seen.size(), 1u + 118u);
  ASSERT_LE(seen.size(), 1u + 126u);
  const uint64_t start = seen[0].micros;
  // Frame i shows colour i x 2 / 25, so colour k is due with frame
  // ceil(12.5 k). The graph's sound clock runs up to three mixing buffers
  // (about 70 ms) ahead of what has been heard, so a change may show up to
  // five passes early.
  auto due = [](int k) {
    const int frame = (k * demodata::kMovieFramesPerSecond + demodata::kMovieColoursPerSecond - 1) /
                      demodata::kMovieColoursPerSecond;
    return static_cast<double>(frame) / demodata::kMovieFramesPerSecond;
  };
  for (int k = 0; k < demodata::kMovieColourCount; ++k) {
    const double from = due(k) + 2.0 / 60;
    const double to = (k + 1 < demodata::kMovieColourCount ? due(k + 1) : 2.0) - 5.0 / 60;
    int checked = 0;
    for (size_t p = 1; p < seen.size(); ++p) {
      const double t = static_cast<double>(seen[p].micros - start) / 1e6;
      if (t < from || t > to) continue;
      EXPECT_TRUE(ColourNear(seen[p].pixel, demodata::kOpeningColours[k], 1)) << "colour " << k << " at " << t;
      ++checked;
    }
    EXPECT_GE(checked, 20) << k;
  }
  const size_t frames = sound.size() / 2;
  ASSERT_GT(frames, static_cast<size_t>(demodata::kMovieSampleRate));
  EXPECT_GT(kxtest::ChannelRms(sound, 0), 0.05);
  const double seconds = static_cast<double>(frames) / 44100.0;
  const double crossings = kxtest::ZeroCrossings(sound, 0);
  EXPECT_NEAR(crossings / (2.0 * seconds), demodata::kOpeningToneHz, demodata::kOpeningToneHz * 0.05);

  // Space ends it at once.
  seen.clear();
  Watch(100, 100, [](size_t n) {
    if (n == 10) kxp::inputtest::SetKey(DIK_SPACE, true);
  });
  PlayOpeningMovie();
  EXPECT_EQ(seen.size(), 11u);
  kxp::inputtest::SetKey(DIK_SPACE, false);
  PollInput();

  // A window narrower than the movie's picture: it starts left of the
  // window, and what lies inside shows.
  seen.clear();
  SetWindowPos(GameWindow, nullptr, 0, 0, 200, 240, SWP_NOMOVE | SWP_NOZORDER);
  Watch(50, 100, [](size_t n) {
    if (n == 10) kxp::inputtest::SetKey(DIK_SPACE, true);
  });
  PlayOpeningMovie();
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_TRUE(ColourNear(seen[5].pixel, demodata::kOpeningColours[0], 1));
  kxp::inputtest::SetKey(DIK_SPACE, false);
  PollInput();

  // A missing or foreign file is skipped; a cut one plays what it holds.
  seen.clear();
  std::filesystem::remove(dir_ / "Video");
  std::filesystem::create_directory(dir_ / "Video");
  PlayOpeningMovie();
  { std::ofstream(dir_ / "Video" / "Opening.avi") << "not a movie"; }
  PlayOpeningMovie();
  EXPECT_TRUE(seen.empty());
  const auto demo = BuildFolder("KX_DEMO_DATA") / "Video" / "Opening.avi";
  std::filesystem::remove(dir_ / "Video" / "Opening.avi");
  std::filesystem::copy_file(demo, dir_ / "Video" / "Opening.avi");
  std::filesystem::resize_file(dir_ / "Video" / "Opening.avi", std::filesystem::file_size(demo) / 2);
  PlayOpeningMovie();
  EXPECT_LE(seen.size(), 1u + 126u);
}

}  // namespace
