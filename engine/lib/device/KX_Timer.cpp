/*
 * Turns the performance counter's advance since the last reading into ticks. A reading that
 * succeeds moves the shared baseline, so two callers would split the time between them.
 */
#include "KX_Timer.h"

#include <windows.h>

namespace {

float g_rate = 0.0f;
int64_t g_frequency = 1000;
int64_t g_counterPresent = 1;
int64_t g_lastReading = 0;

}  // namespace

KX_API void KX_InitTimer(int32_t ticksPerSecond) {
  g_rate = float(ticksPerSecond);
  LARGE_INTEGER value{};
  g_counterPresent = QueryPerformanceFrequency(&value) ? 1 : 0;
  g_frequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  g_lastReading = value.QuadPart;
}

KX_API float KX_GetTicks(void) {
  if (g_rate == 0.0f) return 1.0f;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (!g_counterPresent || g_frequency <= 0) return 1.0f;
  const int64_t delta = now.QuadPart - g_lastReading;
  g_lastReading = now.QuadPart;
  // At 60 ticks per second, half a second yields 30.
  return float(double(delta) / double(g_frequency) * g_rate);
}
