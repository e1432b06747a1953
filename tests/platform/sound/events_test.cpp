/*
 * Checks the event and thread handles that the sound code waits on: what a wait returns, which
 * events it resets, and how bad handles fail. Most waits use a timeout of 0 and so only ask for
 * the present state. The last test runs a real thread that signals wake, and uses
 * SettleWokenThreads to know when its work is done.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kxp/sound_test.h"

namespace {

TEST(Events, AutomaticResetWakesOneWaitAndManualResetStaysSignalled) {
  // The third argument chooses manual reset and the fourth starts the event signalled.
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 10), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(CloseHandle(automatic));
  EXPECT_TRUE(CloseHandle(manual));
}

TEST(Events, WaitingForSeveralGivesTheFirstSignalledOrAll) {
  HANDLE e[3] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                 CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(e[2]);
  SetEvent(e[1]);
  // The lowest signalled index wins, not the event set first: e[2] was set before e[1], yet 1
  // comes back. Only the event returned is reset, so the next wait finds e[2].
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), DWORD(WAIT_TIMEOUT)) << "not all are signalled";
  // e[0] is not set again: the wait for all that timed out must have left it signalled, or the
  // next one would time out too.
  SetEvent(e[1]);
  SetEvent(e[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), DWORD(WAIT_TIMEOUT)) << "all were reset";
  for (HANDLE h : e) CloseHandle(h);
}

TEST(Events, BadHandlesFailCleanly) {
  int notAnEvent = 0;
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(closed);
  // The three kinds are null, the address of something that is no event, and a handle already
  // closed.
  for (HANDLE h : {HANDLE(nullptr), HANDLE(&notAnEvent), closed}) {
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(h));
  }
  EXPECT_EQ(WaitForMultipleObjects(0, &closed, FALSE, 0), WAIT_FAILED);
}

// The handles are made with the object, but it does not close them; the test does, after the
// thread has ended.
struct Worker {
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> rounds{0};
};

DWORD WINAPI Work(LPVOID p) {
  auto* w = static_cast<Worker*>(p);
  // The order matters: go at index 0 keeps the loop running, while stop at index 1 ends it.
  HANDLE both[2] = {w->go, w->stop};
  while (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) {
    // The delay comes before the count, so settling that returned too early would find the old
    // number of rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++w->rounds;
  }
  return 0;
}

TEST(Events, SettlingWaitsUntilTheWokenThreadHasDoneItsWork) {
  Worker w;
  HANDLE thread = CreateThread(nullptr, 0, Work, &w, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The new thread counts until its first wait, so the first signal is not lost on it.
  for (int i = 1; i <= 3; ++i) {
    SetEvent(w.go);
    ASSERT_TRUE(kxp::soundtest::SettleWokenThreads(60000));  // returns once settled; generous for a loaded machine
    EXPECT_EQ(w.rounds, i);
  }
  EXPECT_FALSE(SetEvent(thread)) << "only its end signals a thread";
  EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_TIMEOUT));
  SetEvent(w.stop);
  // The thread uses w, which lives on this stack, so it must have ended before the test returns.
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);  // ends at once; generous for a loaded machine
  EXPECT_TRUE(CloseHandle(thread));
  CloseHandle(w.go);
  CloseHandle(w.stop);
}

}  // namespace
