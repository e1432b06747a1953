// CreateThread: a thread of the process whose handle is signalled when it
// ends, so WaitForSingleObject on it waits for the end.
#include <atomic>
#include <thread>

#include "kernel_internal.h"
#include "windows.h"

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                                      DWORD flags, LPDWORD id) {
  // Starting suspended is not offered: nothing here could resume the thread.
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::atomic<DWORD> g_nextId{1};
  HANDLE self = kxp::waitable::NewObject(true, false, true);
  DWORD threadId = g_nextId++;
  if (id) *id = threadId;
  kxp::waitable::CountNewThread();
  std::thread([=] {
    kxp::waitable::AdoptNewThreadCount();
    start(parameter);
    kxp::waitable::ThreadEnding(self);
  }).detach();
  return self;
}
