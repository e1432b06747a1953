// The waitable-object table shared by events (events.cpp) and threads
// (threads.cpp): new objects, and the count of threads a test render waits
// for (kxp::soundtest::SettleWokenThreads).
#pragma once

#include "windows.h"

namespace kxp::waitable {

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
