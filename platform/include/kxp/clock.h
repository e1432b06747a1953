// The layer's clock. GetTickCount, timeGetTime and QueryPerformanceCounter
// read it; by default it follows the system's monotonic clock. A test can
// switch to a clock of its own: it then stands still until the test moves it,
// and Sleep advances it instead of blocking.
#pragma once

#include <cstdint>

namespace kxp {

// Switches to the test clock, reading `milliseconds` from now on.
void UseTestClock(uint64_t milliseconds = 0);
// Back to the system clock (it continues from where the test clock stood).
void UseSystemClock();
bool TestClockInUse();
// Moves the test clock forward (no effect on the system clock).
void AdvanceTestClock(uint64_t milliseconds);
// The clock in microseconds, as QueryPerformanceCounter counts it.
uint64_t ClockMicroseconds();

}  // namespace kxp
