// The frame timer against the platform layer's test clock.
#include <gtest/gtest.h>

#include "KX_Timer.h"
#include "kxp/clock_test.h"

namespace {

class ScreenTimer : public ::testing::Test {
 protected:
  void SetUp() override { kxp::UseTestClock(10000); }
  void TearDown() override {
    // A rate of 0 puts the timer back as the program found it: not started,
    // one tick a call.
    KX_InitTimer(0);
    kxp::UseSystemClock();
  }
};

TEST_F(ScreenTimer, BeforeInitEveryCallIsOneTick) {
  EXPECT_EQ(KX_GetTicks(), 1.0f);
  kxp::AdvanceTestClock(500);
  EXPECT_EQ(KX_GetTicks(), 1.0f);
}

TEST_F(ScreenTimer, TicksAtTheRateAskedForSinceThePreviousCall) {
  KX_InitTimer(60);
  kxp::AdvanceTestClock(50);  // three sixtieths and a bit
  EXPECT_NEAR(KX_GetTicks(), 3.0f, 1e-4);
  kxp::AdvanceTestClock(1000);
  EXPECT_NEAR(KX_GetTicks(), 60.0f, 1e-3);
  EXPECT_EQ(KX_GetTicks(), 0.0f);  // no time passed
  kxp::AdvanceTestClock(7);
  EXPECT_NEAR(KX_GetTicks(), 0.42f, 1e-4);  // fractions are kept

  // Re-initialising measures from then on, at the new rate.
  kxp::AdvanceTestClock(300);
  KX_InitTimer(10);
  kxp::AdvanceTestClock(250);
  EXPECT_NEAR(KX_GetTicks(), 2.5f, 1e-4);
}

}  // namespace
