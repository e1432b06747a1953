// For the few tests that need a process no other test has touched (SDL's
// video not yet started, a display of their own): among other tests, such a
// test runs again in the test program started afresh with it alone, and
// reports that run as its own outcome.
#pragma once

namespace kxtest {

// True when this process runs other tests than the current one.
bool SharesItsProcess();

// Runs the current test as `program --gtest_filter=<test>` in a process
// started afresh and reports how that went: a failure with the process's
// output, or a skip that says it passed there (or why it skipped there).
// Call it from SetUp or the test's body, and return at once after it.
void RunInAFreshProcess();

}  // namespace kxtest
