#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "kxp/sound_test.h"

namespace {

TEST(Events, AutomaticResetWakesOneWaitAndManualResetStaysSignalled) {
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
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), DWORD(WAIT_TIMEOUT)) << "not all are signalled";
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
  for (HANDLE h : {HANDLE(nullptr), HANDLE(&notAnEvent), closed}) {
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(h));
  }
  EXPECT_EQ(WaitForMultipleObjects(0, &closed, FALSE, 0), WAIT_FAILED);
}

TEST(Events, SettlingWaitsUntilTheWokenThreadHasDoneItsWork) {
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> rounds{0};
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    HANDLE both[2] = {go, stop};
    ready = true;
    while (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++rounds;
    }
  });
  while (!ready) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into its first wait
  for (int i = 1; i <= 3; ++i) {
    SetEvent(go);
    ASSERT_TRUE(kxp::soundtest::SettleWokenThreads(5000));
    EXPECT_EQ(rounds, i);
  }
  SetEvent(stop);
  EXPECT_TRUE(kxp::soundtest::SettleWokenThreads(5000));
  worker.join();
  CloseHandle(go);
  CloseHandle(stop);
}

}  // namespace
