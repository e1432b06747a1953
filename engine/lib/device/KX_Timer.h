// The frame timer the game's main loop reads.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Starts the timer at rate ticks per second.
KX_API void KX_InitTimer(int32_t rate);
// Ticks since the previous call (since KX_InitTimer for the first), as a
// fraction; 1.0 before KX_InitTimer or without a performance counter.
KX_API float KX_GetTicks(void);
