// Looking inside the media layer (DirectShow), for tests and benchmarks.
#pragma once

#include "wintypes.h"

namespace kxp::mediatest {

// Waits until every streaming thread waits for a time its graph's clock has
// not reached, waits for room in a sound queue, or has ended. False when
// that took longer than `milliseconds`.
bool SettleStreaming(DWORD milliseconds);

// The number of streaming threads running now.
int StreamingThreads();

}  // namespace kxp::mediatest
