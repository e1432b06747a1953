/*
 * Checks how the settings record gets its defaults, is written to an ini file and is read back,
 * with real files in a temporary folder. Most tests put text on disk or let one record write it,
 * then read it into another record and compare the fields. A setting may differ in what the
 * constructor gives, what a missing key gives and what unreadable text gives, and the tests keep
 * these cases apart. The last ones cover file names that differ in case, a write that fails and
 * long program paths.
 */
#include "GameConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_text.h"
#include "kxp/paths.h"
#include "kxp/program_test.h"
#include "long_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

// Each test gets its own folder. `path` names a Config.ini that does not exist until Put or a
// Write creates it, which the missing-file test relies on.
class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = kxtest::FreshTempFolder("varn_config_");
    path = (root / "Config.ini").string();
  }
  void TearDown() override { fs::remove_all(root); }
  // Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file is
  // closed and complete when the statement ends.
  void Put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Contents() { return kxtest::FileText(path); }

  fs::path root;
  std::string path;
};

// Indexed like the keyNN entries of the file, so key03 is 0xCD. A negative entry stands for a
// mouse button instead of a key code.
static const int kDefaultKeys[16] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2A, 0x39, 0x3B, 0x3C, -1,
                                     0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// The file name is left out on purpose, since records with different names may hold the same
// settings. EXPECT lets one run list every field that differs.
void ExpectSame(const GameConfig& a, const GameConfig& b) {
  EXPECT_EQ(a.Adapter, b.Adapter);
  EXPECT_EQ(a.UseHAL, b.UseHAL);
  EXPECT_EQ(a.XRes, b.XRes);
  EXPECT_EQ(a.YRes, b.YRes);
  EXPECT_EQ(a.Depth, b.Depth);
  EXPECT_EQ(a.Windowed, b.Windowed);
  EXPECT_EQ(a.StencilShadows, b.StencilShadows);
  EXPECT_EQ(a.UILanguage, b.UILanguage);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.keys[i], b.keys[i]) << "key " << i;
  EXPECT_EQ(a.SoundVolume, b.SoundVolume);
  EXPECT_EQ(a.MusicVolume, b.MusicVolume);
  EXPECT_FLOAT_EQ(a.MouseSensitivity, b.MouseSensitivity);
  EXPECT_EQ(a.SwapYAxis, b.SwapYAxis);
}

TEST_F(GameConfigTest, DefaultsAndDefaultKeys) {
  GameConfigIni c;
  EXPECT_EQ(c.fileName, "");
  EXPECT_EQ(c.Adapter, 0);
  EXPECT_EQ(c.UseHAL, 1);
  EXPECT_EQ(c.XRes, 640);
  EXPECT_EQ(c.YRes, 480);
  EXPECT_EQ(c.Depth, 16);
  EXPECT_EQ(c.Windowed, 1);
  EXPECT_EQ(c.StencilShadows, 1);
  EXPECT_EQ(c.UILanguage, 0);
  EXPECT_EQ(c.SoundVolume, 50);
  EXPECT_EQ(c.MusicVolume, 50);
  EXPECT_FLOAT_EQ(c.MouseSensitivity, 0.5f);
  EXPECT_FALSE(c.SwapYAxis);
  // None of these values equals the default of its slot, so a slot that SetDefaultKeys skipped
  // would show.
  for (int i = 0; i < 16; ++i) c.keys[i] = 0x10 + i;
  c.XRes = 1;
  c.SetDefaultKeys();
  EXPECT_EQ(c.XRes, 1);  // only the keys
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c.keys[i], kDefaultKeys[i]) << i;
  c.SetDefaults();
  EXPECT_EQ(c.XRes, 640);
}

TEST_F(GameConfigTest, RoundTripOfFullRecordAndCopy) {
  // Every setting below differs from what the constructor gives, so a field that Read or CopyFrom
  // left alone fails the comparison.
  GameConfigIni out;
  out.SetFileName(path);
  out.Adapter = 2;
  out.UseHAL = 0;
  out.XRes = 1024;
  out.YRes = 768;
  out.Depth = 32;
  out.Windowed = 0;
  out.StencilShadows = 0;
  out.UILanguage = 1;
  for (int i = 0; i < 16; ++i) out.keys[i] = 0x10 + i;
  out.keys[8] = -2;
  out.SoundVolume = 13;
  out.MusicVolume = 100;
  out.MouseSensitivity = 0.75f;
  out.SwapYAxis = true;
  ASSERT_TRUE(out.Write());

  const std::string text = Contents();
  EXPECT_NE(text.find("MouseSensitivity=0.750000"), std::string::npos);
  EXPECT_NE(text.find("SwapYAxis=1"), std::string::npos);
  EXPECT_NE(text.find("key08=-2"), std::string::npos);
  EXPECT_LT(text.find("[Video]"), text.find("[Control]"));
  EXPECT_LT(text.find("[Control]"), text.find("[Sound]"));

  GameConfigIni in;
  in.SetFileName(path);
  ASSERT_TRUE(in.Read());
  ExpectSame(in, out);

  GameConfigIni copy;
  copy.SetFileName("other.ini");
  // Copies the settings but not the file name, so the copy would still write to its own file.
  copy.CopyFrom(out);
  ExpectSame(copy, out);
  EXPECT_EQ(copy.fileName, "other.ini");

  // Writing again changes nothing.
  ASSERT_TRUE(in.Write());
  EXPECT_EQ(Contents(), text);
}

TEST_F(GameConfigTest, MissingFileAndEmptyFile) {
  GameConfigIni c;
  c.SetFileName(path);
  // A missing file counts as a successful read that yields defaults, and reading does not create
  // the file.
  ASSERT_TRUE(c.Read());  // no file at all
  EXPECT_EQ(c.Windowed, 0);  // the read default, not the record's 1
  EXPECT_EQ(c.UseHAL, 1);
  EXPECT_EQ(c.XRes, 640);
  EXPECT_FLOAT_EQ(c.MouseSensitivity, 0.5f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c.keys[i], kDefaultKeys[i]);
  EXPECT_FALSE(fs::exists(path));

  Put("");
  GameConfigIni e;
  e.SetFileName(path);
  ASSERT_TRUE(e.Read());
  EXPECT_EQ(e.Windowed, 0);
}

TEST_F(GameConfigTest, OddFileContents) {
  // Section and key names match in any case and spaces around a value are dropped, but the XRes
  // under [Extra] must not reach the video setting. Numbers are read from their leading digits:
  // "30junk" gives 30, "abc" gives 0.
  Put("; written by hand\r\n"
      "[Extra]\r\nXRes=1\r\n"
      "[video]\r\n"
      "  xres = 800 \r\n"
      "YRES=600\r\n"
      "Depth=abc\r\n"          // no number: 0
      "UseHAL=2\r\n"           // not exactly 1
      "Windowed=1\r\n"
      "StencilShadows=-1\r\n"
      "\r\n"
      "[CONTROL]\r\n"
      "key03=0\r\n"            // keeps the right arrow
      "key08=-2\r\n"           // right mouse button
      "KEY09=0x1F\r\n"         // decimal only: 0, keeps the binding
      "key15=30junk\r\n"
      "MouseSensitivity=1.25f\r\n"
      "SwapYAxis=2\r\n"
      "UILanguage=1\r\n"
      "[Sound]\r\n"
      "MusicVolume=\r\n");     // empty: the default
  GameConfigIni c;
  c.SetFileName(path);
  // Differs from the default 0x02 of this slot. "0x1F" reads as 0, which means no new binding, so
  // finding 0x44 afterwards shows that Read keeps the record's present key and does not go back to
  // the default.
  c.keys[9] = 0x44;
  ASSERT_TRUE(c.Read());
  EXPECT_EQ(c.XRes, 800);
  EXPECT_EQ(c.YRes, 600);
  EXPECT_EQ(c.Depth, 0);
  EXPECT_EQ(c.UseHAL, 0);
  EXPECT_EQ(c.Windowed, 1);
  EXPECT_EQ(c.StencilShadows, 0);
  EXPECT_EQ(c.keys[3], 0xCD);
  EXPECT_EQ(c.keys[8], -2);
  EXPECT_EQ(c.keys[9], 0x44);
  EXPECT_EQ(c.keys[15], 30);
  EXPECT_FLOAT_EQ(c.MouseSensitivity, 1.25f);
  // Unlike UseHAL, where 2 reads as 0, this flag takes 2 as true.
  EXPECT_TRUE(c.SwapYAxis);
  EXPECT_EQ(c.UILanguage, 1);
  EXPECT_EQ(c.SoundVolume, 50);
  EXPECT_EQ(c.MusicVolume, 50);

  // The hand-written comment and the foreign section survive a write.
  ASSERT_TRUE(c.Write());
  const std::string text = Contents();
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // check. The foreign XRes stays 1 although the record holds 800.
  EXPECT_EQ(text.rfind("; written by hand\r\n[Extra]\r\nXRes=1\r\n", 0), 0u);
  EXPECT_NE(text.find("UseHAL=0"), std::string::npos);
}

// Text that is no number gives 0, whereas a missing key gives the default 0.5.
TEST_F(GameConfigTest, SensitivityWithoutNumberReadsZero) {
  Put("[Control]\nMouseSensitivity=fast\n");
  GameConfigIni c;
  c.SetFileName(path);
  c.Read();
  EXPECT_EQ(c.MouseSensitivity, 0.0f);
}

TEST_F(GameConfigTest, GameAndConfiguratorNamesReachOneFile) {
  // The configurator writes "<folder>\Config.ini", the game reads
  // "<folder>\config.ini".
  const std::string folder = kxp::ToWindowsPath(root.string());
  GameConfigIni configurator;
  configurator.SetFileName(folder + "\\Config.ini");
  configurator.XRes = 1280;
  configurator.MouseSensitivity = 0.3f;
  ASSERT_TRUE(configurator.Write());

  GameConfigIni game;
  game.SetFileName(folder + "\\config.ini");
  ASSERT_TRUE(game.Read());
  EXPECT_EQ(game.XRes, 1280);
  EXPECT_FLOAT_EQ(game.MouseSensitivity, 0.3f);
  game.MusicVolume = 7;
  ASSERT_TRUE(game.Write());
  // A second file in lower case would mean the two programs no longer share their settings; the
  // write has to land in the existing Config.ini.
  EXPECT_FALSE(fs::exists(root / "config.ini"));

  // Reads back through the other spelling, so the sharing is checked in both directions.
  configurator.Read();
  EXPECT_EQ(configurator.MusicVolume, 7);
}

// Write does not create the missing folder; it reports the failure to the caller.
TEST_F(GameConfigTest, FailedWriteReportsFalse) {
  GameConfigIni c;
  c.SetFileName((root / "NoSuchFolder" / "Config.ini").string());
  EXPECT_FALSE(c.Write());
}

// Both programs find their settings beside them from the program's path:
// read whole however long, where a MAX_PATH buffer would name a folder above.
TEST_F(GameConfigTest, TheProgramsPathIsReadWholeHoweverLong) {
  // MAX_PATH is 260 characters, so the lengths fall on both sides of it. The folder name also
  // holds a space and a non-ASCII letter, which must come through unchanged.
  for (std::size_t length : {200u, 259u, 300u, 4000u}) {
    const fs::path folder = kxtest::MakeLongFolder(root, length, "G\xc3\xa4me s");
    kxp::SetProgramPath((folder / "TaleOfVarn").c_str());
    const std::string whole = kxp::ToWindowsPath((folder / "TaleOfVarn").string());
    EXPECT_EQ(ProgramFilePath(), whole) << length;
  }
  // The program path is shared by the whole process, so the test's path must not stay set for
  // later tests.
  kxp::SetProgramPath(nullptr);
}
