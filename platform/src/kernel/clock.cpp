// The layer's clock: the system's monotonic clock, or a clock a test drives.
#include "kxp/clock_test.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kernel/kernel_internal.h"
#include "windows.h"

namespace kxp {
namespace {

using Steady = std::chrono::steady_clock;

// Time is a single microsecond count, read under the lock either as steady time since start plus
// offsetMicros or as testMicros, which moves only when told to. The tick and performance counters
// all derive from ClockMicroseconds, so they agree. Under the test clock, Sleep advances that
// count instead of blocking.
struct ClockState {
  std::mutex lock;
  Steady::time_point start = Steady::now();
  bool testClock = false;
  uint64_t testMicros = 0;
  // Added to the time since start: the boot-like start, or where a test clock
  // stood, so the system clock never jumps back after one.
  uint64_t offsetMicros = kBootTickOffsetMs * 1000;
};

ClockState& Clock() {
  static ClockState* c = new ClockState;
  return *c;
}

// The caller holds the lock, as start and offsetMicros change together.
uint64_t SystemMicros(ClockState& c) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - c.start).count()) +
         c.offsetMicros;
}

}  // namespace

void UseTestClock(uint64_t milliseconds) {
  ClockState& c = Clock();
  std::lock_guard<std::mutex> g(c.lock);
  c.testClock = true;
  c.testMicros = milliseconds * 1000;
}

void UseSystemClock() {
  ClockState& c = Clock();
  std::lock_guard<std::mutex> g(c.lock);
  // With the system clock already running, testMicros is stale, and taking it as the offset would
  // make time jump.
  if (!c.testClock) return;
  c.testClock = false;
  c.start = Steady::now();
  // Time goes on from where the test left it: after a test clock at 5,000,000, two real seconds
  // later reads 7,000,000.
  c.offsetMicros = c.testMicros;
}

bool TestClockInUse() {
  ClockState& c = Clock();
  std::lock_guard<std::mutex> g(c.lock);
  return c.testClock;
}

void AdvanceTestClock(uint64_t milliseconds) { AdvanceTestClockMicros(milliseconds * 1000); }

void AdvanceTestClockMicros(uint64_t micros) {
  ClockState& c = Clock();
  std::lock_guard<std::mutex> g(c.lock);
  if (c.testClock) c.testMicros += micros;
}

uint64_t ClockMicroseconds() {
  ClockState& c = Clock();
  std::lock_guard<std::mutex> g(c.lock);
  return c.testClock ? c.testMicros : SystemMicros(c);
}

}  // namespace kxp

extern "C" {

// The cast keeps the low 32 bits, so the tick count wraps to 0 after about 49.7 days.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(kxp::ClockMicroseconds() / 1000); }

DWORD WINAPI timeGetTime(void) { return GetTickCount(); }

UINT WINAPI timeBeginPeriod(UINT) { return 0; }

UINT WINAPI timeEndPeriod(UINT) { return 0; }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = static_cast<LONGLONG>(kxp::ClockMicroseconds());
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000;
  return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
  if (kxp::TestClockInUse()) {
    kxp::AdvanceTestClock(milliseconds);
    // Called after the advance, with the clock's lock released. Widened before multiplying,
    // because a DWORD product would overflow above 4,294,967 ms.
    kxp::frames::TestClockSlept(static_cast<uint64_t>(milliseconds) * 1000);
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // extern "C"
