// MessageBoxA without a person at the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kxp/window_test.h"

namespace {

// The layer records every box shown: the record goes as the test ends, so
// the next test (or this one again) starts from none.
class MessageBoxes : public ::testing::Test {
 protected:
  void TearDown() override { kxp::ClearMessageBoxes(); }
};

TEST_F(MessageBoxes, HeadlessWritesToStderrAndReturnsTheDefaultButton) {
  struct Case {
    UINT type;
    int want;
  } cases[] = {
      {MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int r = MessageBoxA(nullptr, "Tale of Varn", "Game initialization failed", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, c.want);
    EXPECT_NE(err.find("Game initialization failed"), std::string::npos);
    EXPECT_NE(err.find("Tale of Varn"), std::string::npos);
  }
  ASSERT_EQ(kxp::MessageBoxes().size(), 5u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Game initialization failed");
  EXPECT_EQ(kxp::MessageBoxes()[0].type, UINT(MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);  // Windows' caption "Error"
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error"), std::string::npos);
}

}  // namespace
