// Inside the kernel layer ("kernel32.dll": winbase.h behind windows.h).
//
// Stands in for: the clock (GetTickCount, timeGetTime, the performance
// counter, Sleep), events and waits, CreateThread, the last-error code and
// the debugger channel, code-page conversion, and the C runtime's rand.
// Backed by: the C++ library (steady_clock, std::thread, one mutex and
// condition variable for every waitable object).
// Not covered yet: mutexes, semaphores, critical sections, thread suspension,
// code pages other than UTF-8.
// Tests look inside through kxp/clock_test.h (a clock the test drives),
// kxp/debug_test.h (what reached the debugger channel) and
// kxp::soundtest::SettleWokenThreads (kxp/sound_test.h); a running program's
// frames through kxp/frame_test.h (the frame hook and the clock step).
#pragma once

#include <cstdint>

#include "windows.h"

struct IDirect3DDevice8;

namespace kxp::waitable {

// --- The waitable-object table (event_objects.cpp), shared with threads.cpp ---

// A new object in the table: an event, or a thread's handle (manual reset,
// signalled only when the thread ends).
HANDLE NewObject(bool manualReset, bool signalled, bool thread);

// A thread counts as running from its creation until its first wait: the
// creator counts it, the new thread takes the count over as its own.
void CountNewThread();
void AdoptNewThreadCount();
// Called last on a thread made by CreateThread: signals its handle.
void ThreadEnding(HANDLE self);

}  // namespace kxp::waitable

namespace kxp {

// --- The test clock in microseconds (clock.cpp) ---
void AdvanceTestClockMicros(uint64_t micros);

}  // namespace kxp

namespace kxp::frames {

// --- The frame seam (clock_step.cpp), see kxp/frame_test.h ---

// The message pump found its queue empty in a main-loop round (no window
// filter, no range, removing): with the step on, the test clock moves 1/60 s.
void EmptyPumpRound();
// Sleep moved the test clock by this much.
void TestClockSlept(uint64_t micros);
// A device is about to show its picture: the frame hook runs.
void Presenting(IDirect3DDevice8* device);
// The media library hands over its wait for the streaming threads
// (kxp::mediatest::SettleStreaming); the step calls it after each advance.
void SetStreamingSettle(bool (*settle)(DWORD milliseconds));

}  // namespace kxp::frames
