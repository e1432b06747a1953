// A running program's frames under the test clock: the clock step on dry
// pump rounds, the loopback mix rendered for each advance, the frame hook at
// each Present, and the teardown that ends a program with a device alive.
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "d3d_fixture.h"
#include "kxp/clock_test.h"
#include "kxp/frame_test.h"
#include "kxp/sound_test.h"

namespace {

class FramesTest : public D3DTest {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    kxp::UseTestClock();
  }
  void TearDown() override {
    kxp::frametest::ResetFrames();
    kxp::UseSystemClock();
    D3DTest::TearDown();
  }
  // One main-loop round that finds the queue empty.
  static void DryRound() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
};

TEST_F(FramesTest, EachDryRoundMovesTheClockASixtiethKeepingTheRemainder) {
  kxp::frametest::UseClockStep(true);
  const uint64_t start = kxp::ClockMicroseconds();
  DryRound();
  EXPECT_EQ(kxp::ClockMicroseconds() - start, 16666u);
  DryRound();
  DryRound();
  EXPECT_EQ(kxp::ClockMicroseconds() - start, 50000u);
  for (int i = 3; i < 60; ++i) DryRound();
  EXPECT_EQ(kxp::ClockMicroseconds() - start, 1000000u);
}

TEST_F(FramesTest, NoStepWhenOffOrForAFilteredPeek) {
  const uint64_t start = kxp::ClockMicroseconds();
  DryRound();
  EXPECT_EQ(kxp::ClockMicroseconds(), start);
  kxp::frametest::UseClockStep(true);
  MSG m;
  PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(kxp::ClockMicroseconds(), start);
}

TEST_F(FramesTest, TheHookSeesEachPresentWithTheMixSinceTheLastOne) {
  std::vector<uint64_t> frames;
  std::vector<size_t> mixFrames;
  std::vector<D3DCOLOR> colours;
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix) {
    frames.push_back(frame);
    mixFrames.push_back(mix.size() / 2);
    colours.push_back(kxp::d3dtest::ReadPixel(device, 3, 3) & 0xFFFFFF);
  });
  kxp::frametest::UseClockStep(true);
  const uint64_t before = kxp::frametest::FramesPresented();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  DryRound();
  DryRound();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0);
  Sleep(10);  // 441 frames of sound at 44,100 a second
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], before + 1);
  EXPECT_EQ(frames[1], before + 2);
  EXPECT_EQ(mixFrames[0], 2u * 735u);
  EXPECT_EQ(mixFrames[1], 441u);
  // The picture is read before it is shown.
  EXPECT_EQ(colours[0], 0x102030u);
  EXPECT_EQ(colours[1], 0x405060u);
}

// Under the test clock the calendar starts at a documented moment, in UTC.
TEST_F(FramesTest, TheCalendarFollowsTheTestClockInUtc) {
  EXPECT_EQ(std::time(nullptr), kxp::kTestEpochSeconds);
  kxp::AdvanceTestClock(((3 * 24 + 5) * 60 + 7) * 60 * 1000 + 9 * 1000 + 999);
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(now, kxp::kTestEpochSeconds + ((3 * 24 + 5) * 60 + 7) * 60 + 9);
  const std::tm* t = std::localtime(&now);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tm_year + 1900, 2001);
  EXPECT_EQ(t->tm_mon, 0);
  EXPECT_EQ(t->tm_mday, 4);
  EXPECT_EQ(t->tm_hour, 5);
  EXPECT_EQ(t->tm_min, 7);
  EXPECT_EQ(t->tm_sec, 9);
  kxp::UseSystemClock();
  EXPECT_GT(std::time(nullptr), kxp::kTestEpochSeconds + 20 * 365 * 24 * 3600);
}

// ExitProcess tears the device, the window and the sound down and keeps the
// code; the child would crash or report leaks if it did not.
TEST_F(FramesTest, ExitProcessEndsWithItsCodeWithADeviceAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        IDirect3D8* d3d2 = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(32, 32);
        IDirect3DDevice8* kept = nullptr;
        d3d2->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &kept);
        kxp::soundtest::Render(64);
        ExitProcess(kept ? 7 : 9);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
