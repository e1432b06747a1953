// The layer's clock: the system's monotonic clock from a boot-like start, or
// a clock the test drives.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "kxp/clock_test.h"

namespace {

TEST(Clock, TestClockStandsStillAndSleepAdvancesIt) {
  kxp::UseTestClock(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(timeGetTime(), 1000u);
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  kxp::AdvanceTestClock(50);
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c.QuadPart / (f.QuadPart / 1000), 1300);
  Sleep(100000);  // returns at once
  EXPECT_EQ(GetTickCount(), 101300u);
  // Back on the system clock, time goes on from there.
  kxp::UseSystemClock();
  EXPECT_GE(GetTickCount(), 101300u);
}

// Tick counts start as Windows' do some time after boot, so "now" minus a
// short delay never wraps; a fresh process shows where the count starts.
TEST(Clock, TicksStartAtABootLikeOffset) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(GetTickCount() >= kxp::kBootTickOffsetMs ? 0 : 1), ::testing::ExitedWithCode(0), "");
  kxp::UseTestClock();
  EXPECT_EQ(GetTickCount(), kxp::kBootTickOffsetMs);
  kxp::UseSystemClock();
}

TEST(Clock, SystemClockAdvances) {
  DWORD a = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount() - a, 15u);
}

}  // namespace
