// The layer's clock. GetTickCount, timeGetTime and QueryPerformanceCounter
// read it; by default it follows the system's monotonic clock from a
// boot-like start (kBootTickOffsetMs). A test can
// switch to a clock of its own: it then stands still until the test moves it,
// and Sleep advances it instead of blocking.
#pragma once

#include <cstdint>

namespace kxp {

// Windows counts ticks from boot, so a program never sees small tick counts
// in practice, and code that subtracts a delay from "now" relies on that. The
// layer's clock starts as if the machine had booted this long before the
// process (the test clock too, unless a test sets another reading).
constexpr uint64_t kBootTickOffsetMs = 60ull * 60ull * 1000ull;

// Under the test clock the calendar (time, localtime) reads this moment,
// 2001-01-01 00:00:00 UTC, at the boot-like start kBootTickOffsetMs and moves
// with the clock; localtime then gives UTC, so a run's dates never depend on
// the machine's zone. Outside the test clock both are the system's.
constexpr int64_t kTestEpochSeconds = 978307200;

// Switches to the test clock, reading `milliseconds` from now on.
void UseTestClock(uint64_t milliseconds = kBootTickOffsetMs);
// Back to the system clock (it continues from where the test clock stood).
void UseSystemClock();
bool TestClockInUse();
// Moves the test clock forward (no effect on the system clock).
void AdvanceTestClock(uint64_t milliseconds);
// The clock in microseconds, as QueryPerformanceCounter counts it.
uint64_t ClockMicroseconds();

}  // namespace kxp
