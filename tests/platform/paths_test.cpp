#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = kxtest::FreshTempFolder("kxp_paths_");
    fs::create_directories(root / "Gfx" / "HUD");
    std::ofstream(root / "Gfx" / "HUD" / "Back.bmp") << "x";
    std::ofstream(root / "Config.ini") << "x";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string R(const std::string& rel) { return (root / rel).string(); }
  fs::path root;
};

TEST_F(PathsTest, ResolvesBackslashesAndLetterCaseUnderRoot) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Gfx\\HUD\\Back.bmp", "Gfx/HUD/Back.bmp"},     // exact
      {"gfx\\hud\\BACK.BMP", "Gfx/HUD/Back.bmp"},     // case per component
      {"Gfx/Hud/back.bmp", "Gfx/HUD/Back.bmp"},       // forward slashes
      {".\\Gfx\\.\\HUD\\Back.bmp", "Gfx/HUD/Back.bmp"},
      {"Gfx\\HUD\\..\\..\\config.INI", "Config.ini"},
      {"gfx\\Missing\\New.bmp", "Gfx/Missing/New.bmp"},  // kept as given from the missing part on
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(kxp::ResolvePathUnder(root.string(), c.in, out)) << c.in;
    EXPECT_EQ(out, R(c.want)) << c.in;
  }
}

TEST_F(PathsTest, NothingOutsideTheRoot) {
  std::string out = "unchanged";
  for (const char* bad : {"..\\etc\\passwd", "Gfx\\..\\..\\x", "C:\\Config.ini", "\\etc\\passwd", "/etc"}) {
    EXPECT_FALSE(kxp::ResolvePathUnder(root.string(), bad, out)) << bad;
  }
  EXPECT_EQ(out, "unchanged");
}

TEST_F(PathsTest, DriveLettersAndAbsolutePaths) {
  std::string win = kxp::ToWindowsPath(R("gfx/hud/back.bmp"));
  ASSERT_EQ(win.substr(0, 3), "C:\\");
  EXPECT_EQ(win.find('/'), std::string::npos);
  EXPECT_EQ(kxp::ResolvePath(win.c_str()), R("Gfx/HUD/Back.bmp"));
  EXPECT_EQ(kxp::ResolvePath(R("GFX/HUD/back.BMP").c_str()), R("Gfx/HUD/Back.bmp"));
  EXPECT_EQ(kxp::DriveRoot('c'), "/");
  // An unmapped drive never resolves to an existing file.
  EXPECT_FALSE(fs::exists(kxp::ResolvePath("Q:\\Config.ini")));
}

TEST_F(PathsTest, RelativePathsFollowTheCurrentFolder) {
  fs::path old = fs::current_path();
  fs::current_path(root);
  EXPECT_EQ(kxp::ResolvePath("gfx\\hud\\back.bmp"), "Gfx/HUD/Back.bmp");
  EXPECT_EQ(kxp::ResolvePath("CONFIG.INI"), "Config.ini");
  fs::current_path(old);
}
