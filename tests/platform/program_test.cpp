// The running program as the layer sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kxp/program.h"
#include "kxp/program_test.h"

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

// A program is refused its folder when a Windows-shaped path below it could
// not reach the same folder: too long for the system's full paths, or a name
// the backslashes of every such path would split.
TEST(Program, AFolderItsPathsCannotReachIsRefusedByName) {
  const std::string atLimit = "/" + std::string(kxp::kLongestProgramFolder - 1, 'd');
  struct Case {
    std::string folder;
    const char* why;  // in the refusal; null: no refusal
  } cases[] = {
      {"/games/Varn", nullptr},
      {"/games/A \xc3\xa9t\xc3\xa9 [1] $HOME %TEMP%", nullptr},
      {atLimit, nullptr},
      {atLimit + "d", "The folder's path is 3840 bytes long; the longest TaleOfVarn runs from is 3839 bytes"},
      {"/games/old\\new/Varn", "The name \"old\\new\" in its path holds a backslash"},
  };
  for (const Case& c : cases) {
    kxp::SetProgramPath((c.folder + "/TaleOfVarn").c_str());
    const std::string refusal = kxp::ProgramFolderRefusal();
    if (!c.why) {
      EXPECT_EQ(refusal, "") << c.folder.size();
      continue;
    }
    EXPECT_EQ(refusal.rfind("TaleOfVarn cannot run from its folder\n" + c.folder + "\n", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
  }
  // A program named with a backslash of its own is refused too.
  kxp::SetProgramPath("/games/Tale\\Of\\Varn");
  EXPECT_NE(kxp::ProgramFolderRefusal().find("\"Tale\\Of\\Varn\""), std::string::npos);
  kxp::SetProgramPath(nullptr);
  EXPECT_EQ(kxp::ProgramFolderRefusal(), "") << "the test program's own folder";
}

}  // namespace
