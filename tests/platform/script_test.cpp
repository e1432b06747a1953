// The person-at-the-program script: its lines read into steps, and the first
// bad line named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kxp/script_test.h"
#include "temp_folder.h"

namespace {

using kxp::script::ParseScript;
using kxp::script::StartScript;
using kxp::script::Step;
using kxp::script::StepKind;

TEST(Script, EveryStepReadsInFileOrder) {
  std::vector<Step> steps;
  std::string error;
  ASSERT_TRUE(ParseScript("# a comment\n"
                          "\n"
                          "3 key 57 down   # space\n"
                          "3 key 0x39 up\n"
                          "10 point 200 -5\n"
                          "10 button left down\n"
                          "11 button middle up\n"
                          "12 capture shot.png\n"
                          "12 mix sound.wav\n",
                          steps, error))
      << error;
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].frame, 3u);
  EXPECT_EQ(steps[0].kind, StepKind::KeyDown);
  EXPECT_EQ(steps[0].a, 57);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].kind, StepKind::KeyUp);
  // 0x39 is 57, so the hexadecimal and decimal spellings name the same key.
  EXPECT_EQ(steps[1].a, 57);
  EXPECT_EQ(steps[2].kind, StepKind::Point);
  EXPECT_EQ(steps[2].a, 200);
  EXPECT_EQ(steps[2].b, -5);
  EXPECT_EQ(steps[3].kind, StepKind::ButtonDown);
  EXPECT_EQ(steps[3].a, 0);
  EXPECT_EQ(steps[4].kind, StepKind::ButtonUp);
  // Buttons are stored as numbers: left is 0 and middle is 2.
  EXPECT_EQ(steps[4].a, 2);
  EXPECT_EQ(steps[5].kind, StepKind::Capture);
  EXPECT_EQ(steps[5].file, "shot.png");
  EXPECT_EQ(steps[6].kind, StepKind::SaveMix);
  EXPECT_EQ(steps[6].file, "sound.wav");
}

TEST(Script, TheFirstBadLineIsNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text has one fault, and the expected message is compared whole, so a change of wording in
  // the parser must be made here too. The last two rows show that the reported line is the one in
  // the text, with blank and comment lines counted, and that a number followed by other
  // characters, such as 1x, is no number.
  const Case cases[] = {
      {"0 key 1 down", "line 1: '0' is not a frame number from 1"},
      {"x key 1 down", "line 1: 'x' is not a frame number from 1"},
      {"5", "line 1: a frame without a step"},
      {"5 jump", "line 1: unknown step 'jump'"},
      {"1 key 256 down", "line 1: key wants a code 0-255 and down or up"},
      {"1 key 1 sideways", "line 1: key wants a code 0-255 and down or up"},
      {"1 key 1", "line 1: key wants a code 0-255 and down or up"},
      {"1 point 1", "line 1: point wants x and y"},
      {"1 point 1 99999", "line 1: point wants x and y"},
      {"1 button left", "line 1: button wants left, right or middle and down or up"},
      {"1 button thumb down", "line 1: button wants left, right or middle and down or up"},
      {"1 capture", "line 1: capture wants one file name"},
      {"1 mix a.wav b.wav", "line 1: mix wants one file name"},
      {"4 key 1 down\n2 key 1 up", "line 2: frames must not go back"},
      {"1 key 1 down\n\n# fine\n1 key 1x up", "line 4: key wants a code 0-255 and down or up"},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, steps, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Gives each case a temporary folder, dir_, for its script files.
class ScriptFileTest : public kxtest::TempFolderTest {
 protected:
  ScriptFileTest() : TempFolderTest("kx_script_") {}
};

// StartScript puts the path before the message: a file it cannot read gets a message of its own,
// and a bad line gets the parser's text with its line number.
TEST_F(ScriptFileTest, AFileThatCannotBeReadOrHasABadLineIsNamed) {
  std::string error;
  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_FALSE(StartScript(missing, error));
  EXPECT_EQ(error, missing + ": cannot be read");
  const std::string bad = (dir_ / "bad.txt").string();
  std::ofstream(bad) << "1 capture a.png\n2 wave\n";
  EXPECT_FALSE(StartScript(bad, error));
  EXPECT_EQ(error, bad + ": line 2: unknown step 'wave'");
}

}  // namespace
