#include "KX_Timer.h"

#include <windows.h>

namespace {

float rate = 0.0f;
int64_t frequency = 1000;
int64_t counterPresent = 1;
int64_t lastReading = 0;

}  // namespace

KX_API void KX_InitTimer(int32_t ticksPerSecond) {
  rate = float(ticksPerSecond);
  LARGE_INTEGER value{};
  counterPresent = QueryPerformanceFrequency(&value) ? 1 : 0;
  frequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  lastReading = value.QuadPart;
}

KX_API float KX_GetTicks(void) {
  if (rate == 0.0f) return 1.0f;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (!counterPresent || frequency <= 0) return 1.0f;
  const int64_t delta = now.QuadPart - lastReading;
  lastReading = now.QuadPart;
  return float(double(delta) / double(frequency) * rate);
}
