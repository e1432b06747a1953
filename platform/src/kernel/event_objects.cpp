// Win32 events: CreateEventA, SetEvent, ResetEvent, the two waits and
// CloseHandle, on one mutex and condition variable for the whole process.
// Thread handles (threads.cpp) are waitable objects of the same table.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kxp/sound_test.h"
#include "kernel_internal.h"
#include "windows.h"

namespace {

struct Event {
  bool manualReset = false;
  bool signalled = false;
  bool thread = false;  // a thread's handle: only its end signals it
};

// A thread blocked in one of the waits, for SettleWokenThreads.
struct Waiter {
  std::vector<std::shared_ptr<Event>> events;
  bool waitAll = false;
};

struct EventState {
  std::mutex lock;
  std::condition_variable changed;  // any signal, wake, wait or thread end
  std::map<HANDLE, std::shared_ptr<Event>> handles;  // open events by handle
  std::vector<Waiter*> blocked;  // threads inside a wait, not yet woken
  int busy = 0;  // threads a signal woke that have not waited again or ended
};

EventState& Events() {
  static EventState* state = new EventState;  // waiters may outlive static destruction
  return *state;
}

// A thread counts as busy from the moment a wait of it succeeds until it
// waits again or ends, so a test render can let it finish its work first.
struct BusyMark {
  bool busy = false;
  void Clear(EventState& e) {
    if (!busy) return;
    busy = false;
    --e.busy;
    e.changed.notify_all();
  }
  ~BusyMark() {
    EventState& e = Events();
    std::lock_guard<std::mutex> g(e.lock);
    Clear(e);
  }
};
thread_local BusyMark g_busyMark;

// The index of the event that satisfies the wait (0 for waitAll), or -1.
int Satisfied(const Waiter& w) {
  if (w.waitAll)
    return std::all_of(w.events.begin(), w.events.end(), [](auto& e) { return e->signalled; }) ? 0 : -1;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i]->signalled) return static_cast<int>(i);
  return -1;
}

void Consume(const Waiter& w, int index) {
  if (w.waitAll) {
    for (auto& e : w.events)
      if (!e->manualReset) e->signalled = false;
  } else if (!w.events[index]->manualReset) {
    w.events[index]->signalled = false;
  }
}

DWORD Wait(const HANDLE* handles, DWORD count, bool waitAll, DWORD milliseconds) {
  if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  EventState& e = Events();
  std::unique_lock<std::mutex> g(e.lock);
  g_busyMark.Clear(e);
  Waiter w;
  w.waitAll = waitAll;
  for (DWORD i = 0; i < count; ++i) {
    auto it = e.handles.find(handles[i]);
    if (it == e.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    w.events.push_back(it->second);
  }
  int index = Satisfied(w);
  if (index < 0 && milliseconds != 0) {
    e.blocked.push_back(&w);
    e.changed.notify_all();
    auto ready = [&] { return (index = Satisfied(w)) >= 0; };
    if (milliseconds == INFINITE) {
      e.changed.wait(g, ready);
    } else {
      e.changed.wait_for(g, std::chrono::milliseconds(milliseconds), ready);
    }
    e.blocked.erase(std::find(e.blocked.begin(), e.blocked.end(), &w));
    e.changed.notify_all();
  }
  if (index < 0) return WAIT_TIMEOUT;
  // Taken at once or after blocking, the signal sets this thread to work.
  g_busyMark.busy = true;
  ++e.busy;
  Consume(w, index);
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

template <typename F>
BOOL WithEvent(HANDLE handle, F change) {
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  auto it = e.handles.find(handle);
  if (it == e.handles.end() || it->second->thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  change(*it->second);
  e.changed.notify_all();
  return TRUE;
}

}  // namespace

namespace kxp::waitable {

HANDLE NewObject(bool manualReset, bool signalled, bool thread) {
  auto object = std::make_shared<Event>();
  object->manualReset = manualReset;
  object->signalled = signalled;
  object->thread = thread;
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  HANDLE handle = object.get();
  e.handles[handle] = std::move(object);
  return handle;
}

void CountNewThread() {
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  ++e.busy;
}

void AdoptNewThreadCount() {
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  g_busyMark.busy = true;
}

void ThreadEnding(HANDLE self) {
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  g_busyMark.Clear(e);
  auto it = e.handles.find(self);
  if (it != e.handles.end()) it->second->signalled = true;
  e.changed.notify_all();
}

}  // namespace kxp::waitable

namespace kxp::soundtest {

bool SettleWokenThreads(DWORD milliseconds) {
  EventState& e = Events();
  std::unique_lock<std::mutex> g(e.lock);
  g_busyMark.Clear(e);  // the caller itself is not waited for
  auto settled = [&] {
    if (e.busy > 0) return false;
    return std::none_of(e.blocked.begin(), e.blocked.end(), [](Waiter* w) { return Satisfied(*w) >= 0; });
  };
  return e.changed.wait_for(g, std::chrono::milliseconds(milliseconds), settled);
}

}  // namespace kxp::soundtest

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  return kxp::waitable::NewObject(manualReset != FALSE, initialState != FALSE, false);
}

BOOL WINAPI SetEvent(HANDLE event) {
  return WithEvent(event, [](Event& ev) { ev.signalled = true; });
}

BOOL WINAPI ResetEvent(HANDLE event) {
  return WithEvent(event, [](Event& ev) { ev.signalled = false; });
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return Wait(&handle, 1, false, milliseconds); }

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return Wait(handles, count, waitAll != FALSE, milliseconds);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  EventState& e = Events();
  std::lock_guard<std::mutex> g(e.lock);
  // A thread still waiting on the event keeps its object alive.
  if (e.handles.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
