// The debugger channel (OutputDebugStringA).
#include <gtest/gtest.h>
#include <windows.h>

#include "kxp/debug_test.h"

namespace {

TEST(DebugChannel, OutputDebugStringIsReadableAndApart) {
  // The capture is emptied first because the comparison takes in its whole text; the null call
  // adds nothing to it.
  kxp::ClearDebugOutput();
  OutputDebugStringA("Couldn't LoadLibrary DDraw\r\n");
  OutputDebugStringA(nullptr);
  OutputDebugStringA("second");
  EXPECT_EQ(kxp::DebugOutput(), "Couldn't LoadLibrary DDraw\r\nsecond");
}

}  // namespace
