// MessageBoxA without a person at the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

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

// A real box shows a long line broken as Windows breaks it to fit the
// screen: after a space or a path separator near the end of its reach, else
// at the limit, never inside a character; nothing but line breaks is added.
TEST_F(MessageBoxes, ARealBoxBreaksLongLinesToFitTheScreen) {
  const auto linesOf = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const auto characters = [](const std::string& line) {
    size_t n = 0;
    for (char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  };
  const auto withoutBreaks = [](std::string text) {
    std::erase(text, '\n');
    return text;
  };
  constexpr size_t kLine = kxp::kBoxLineChars;
  std::string twoBytes;
  for (size_t i = 0; i < kLine + kLine / 2; ++i) twoBytes += "\xc3\xa9";
  struct Case {
    const char* what;
    std::string text;
    std::vector<size_t> lengths;  // of the lines shown, in characters
  } cases[] = {
      {"short lines", "TaleOfVarn cannot run from its folder\n/games\nMove it.", {37, 6, 8}},
      {"a word past the limit", std::string(kLine * 5 / 2, 'w'), {kLine, kLine, kLine / 2}},
      {"letters of two bytes", twoBytes, {kLine, kLine / 2}},
      // After the later of two spaces near the end of the reach.
      {"words", std::string(kLine - 5, 'a') + " bb " + std::string(20, 'c'), {kLine - 1, 20}},
      // Not after a space early in the line.
      {"an early space", "a " + std::string(kLine, 'b'), {kLine, 2}},
      // A space just past the reach ends the line instead of starting the next.
      {"a space past the reach", std::string(kLine, 'a') + " " + std::string(10, 'b'), {kLine + 1, 10}},
  };
  for (const Case& c : cases) {
    const std::string shown = kxp::WrapBoxText(c.text);
    std::vector<size_t> lengths;
    for (const std::string& line : linesOf(shown)) lengths.push_back(characters(line));
    EXPECT_EQ(lengths, c.lengths) << c.what;
    EXPECT_EQ(withoutBreaks(shown), withoutBreaks(c.text)) << c.what;
  }

  // A folder of 3840 bytes in names of 40 characters: each line full to
  // within a third, and ending at a separator.
  std::string path;
  while (path.size() < 3840) path += "/d\xc3\xa9" + std::string(37, 'd');
  const std::vector<std::string> lines = linesOf(kxp::WrapBoxText(path));
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(characters(lines[i]), kLine) << i;
    EXPECT_GE(characters(lines[i]), kLine * 2 / 3) << i;
    EXPECT_EQ(lines[i].back(), '/') << i;
  }
  EXPECT_EQ(withoutBreaks(kxp::WrapBoxText(path)), path);
}

}  // namespace
