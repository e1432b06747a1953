// A private X server for the few tests that need real focus or a real window.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

namespace kxtest {

// Starts Xvfb on a free display and points DISPLAY and SDL's video driver at
// it. Returns false with the reason in why when Xvfb is missing or fails.
// The screen is width x height x depth. The server ends when the process
// ends, if StopXvfb has not ended it before.
bool StartXvfb(pid_t* pid, std::string* why, const char* screen = "800x600x24");
void StopXvfb(pid_t pid);

// For the tests that need a real display: before each test, starts Xvfb and
// the platform's video on it (the test is skipped where Xvfb is not installed
// and fails where it does not start); after it, stops Xvfb. Among other tests,
// or where video has started, the test runs in a process started afresh for
// it alone (fresh_process.h). A fixture that
// adds to SetUp returns at once when IsSkipped() or HasFatalFailure().
class RealDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatches the layer's messages until cond holds or about ms milliseconds
  // pass; false when it never held. By default half a minute: the X server
  // may take seconds on a loaded machine, and a pass returns at once.
  template <class F>
  static bool PumpUntil(F cond, int ms = 30000) {
    for (int i = 0; i < ms / kPumpStepMs; ++i) {
      DispatchWaiting();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPumpStepMs));
    }
    return false;
  }
  // Dispatches what arrives for about ms milliseconds.
  static void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }
  // Dispatches the messages waiting now.
  static void DispatchWaiting();
  static constexpr int kPumpStepMs = 10;

  pid_t xvfb_ = 0;
  const char* screen_ = "800x600x24";  // a fixture may ask for another before SetUp
};

}  // namespace kxtest
