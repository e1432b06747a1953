// The C library's calendar (time, localtime) on the layer's clock: defined
// here, in the platform library every program links before the C library, so
// every caller (the game's random seed, its save dates) reads the test clock
// while a test drives it.
#include <time.h>

#include <cstdint>

#include "kxp/clock_test.h"

namespace {

struct tm g_local;  // what localtime returns, as the C library's own does

int64_t TestClockSeconds() {
  const int64_t ms = static_cast<int64_t>(kxp::ClockMicroseconds() / 1000);
  int64_t since = ms - static_cast<int64_t>(kxp::kBootTickOffsetMs);
  // Whole seconds, rounded down also before the start.
  int64_t secs = since >= 0 ? since / 1000 : -((-since + 999) / 1000);
  return kxp::kTestEpochSeconds + secs;
}

}  // namespace

extern "C" {

time_t time(time_t* out) noexcept {
  time_t now;
  if (kxp::TestClockInUse()) {
    now = static_cast<time_t>(TestClockSeconds());
  } else {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out) *out = now;
  return now;
}

struct tm* localtime(const time_t* when) noexcept {
  if (!when) return nullptr;
  if (kxp::TestClockInUse()) return gmtime_r(when, &g_local);
  return localtime_r(when, &g_local);
}

}  // extern "C"
