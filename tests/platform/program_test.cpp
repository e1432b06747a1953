// The running program as the layer sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kxp/program.h"

namespace {

// Only the tests' switch puts the layer in test mode; CI alone does not.
TEST(Program, UnderTestFollowsTheTestSwitchAlone) {
  const std::string saved = std::getenv("KXP_TEST") ? std::getenv("KXP_TEST") : "";
  const char* savedCi = std::getenv("CI");
  const std::string ci = savedCi ? savedCi : "";
  struct Case {
    const char *test, *ci;
    bool under;
  } cases[] = {{"1", nullptr, true}, {"0", "1", false}, {nullptr, "true", false}, {"", "1", false}};
  for (const Case& c : cases) {
    c.test ? setenv("KXP_TEST", c.test, 1) : unsetenv("KXP_TEST");
    c.ci ? setenv("CI", c.ci, 1) : unsetenv("CI");
    EXPECT_EQ(kxp::UnderTest(), c.under) << (c.test ? c.test : "unset") << " / " << (c.ci ? c.ci : "unset");
  }
  saved.empty() ? unsetenv("KXP_TEST") : setenv("KXP_TEST", saved.c_str(), 1);
  savedCi ? setenv("CI", ci.c_str(), 1) : unsetenv("CI");
}

}  // namespace
