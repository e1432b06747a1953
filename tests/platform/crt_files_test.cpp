// The C runtime's file calls reach native files by Windows-shaped paths.
#include <direct.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "file_text.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The tests pass relative paths and then check the result under dir_ with the exact names on disk.
// Folder and file names are in mixed case, so a path in another case is found only if the call
// looks the names up.
class CrtFilesTest : public kxtest::TempFolderTest {
 protected:
  CrtFilesTest() : TempFolderTest("kxp_crt_files_") {}
  // The base class goes first because the folders are made under its dir_. The stream is a
  // temporary that closes at once, so "gate" is on disk before a test opens the file.
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(dir_ / "Levels" / "Town");
    std::ofstream(dir_ / "Levels" / "Town" / "Gate.lvl") << "gate";
  }
};

TEST_F(CrtFilesTest, FopenReadsAndWritesThroughBackslashesAndOtherCase) {
  FILE* f = kxp::fopen("LEVELS\\town\\gate.LVL", "rb");
  ASSERT_NE(f, nullptr);
  // The zeroed array and a read of at most seven bytes keep a terminator at the end for the string
  // comparison.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof(text) - 1, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(text, "gate");

  f = kxp::fopen("levels\\TOWN\\Wall.lvl", "wb");  // a new file keeps the case given for its name
  ASSERT_NE(f, nullptr);
  std::fputs("wall", f);
  std::fclose(f);
  // The existing folders keep their names on disk although the call wrote levels and TOWN; only
  // the new file takes its case from the call.
  EXPECT_EQ(kxtest::FileText(dir_ / "Levels" / "Town" / "Wall.lvl"), "wall");

  // Cleared first, so that ENOENT below must come from this call.
  errno = 0;
  EXPECT_EQ(kxp::fopen("Levels\\Missing\\x.lvl", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// A path read as written on disk opens the file its walk finds: ".." steps
// back by name, not through a linked folder, and a file written by another
// letter case replaces the one there.
TEST_F(CrtFilesTest, PathsAsOnDiskOpenWhatTheWalkFinds) {
  fs::create_directories(dir_ / "Levels" / "Town" / "Inner" / "Town");
  std::ofstream(dir_ / "Levels" / "Town" / "Inner" / "Town" / "Gate.lvl") << "deep";
  // The link's target is relative to the folder holding the link, so Levels/Up leads to
  // Levels/Town/Inner.
  fs::create_directory_symlink(fs::path("Town") / "Inner", dir_ / "Levels" / "Up");
  // In the second path, Up and ".." cancel by name and leave Levels/Town/Gate.lvl. Followed
  // through the link, ".." would land in Levels/Town and the path would ask for
  // Levels/Town/Town/Gate.lvl, which does not exist. The third path has no "..", so it goes
  // through the link to the "deep" file.
  const struct {
    const char* path;
    const char* text;
  } reads[] = {{"Levels/Town/Gate.lvl", "gate"},
               {"Levels/Up/../Town/Gate.lvl", "gate"},
               {"./Levels/Up/Town/Gate.lvl", "deep"}};
  for (const auto& r : reads) {
    FILE* f = kxp::fopen(r.path, "rb");
    ASSERT_NE(f, nullptr) << r.path;
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof(text) - 1, f), 4u) << r.path;
    std::fclose(f);
    EXPECT_STREQ(text, r.text) << r.path;
  }
  FILE* f = kxp::fopen("Levels/Town/GATE.LVL", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(kxtest::FileText(dir_ / "Levels" / "Town" / "Gate.lvl"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "Levels" / "Town" / "GATE.LVL"));
}

TEST_F(CrtFilesTest, RemoveDeletesTheNativeFile) {
  EXPECT_EQ(kxp::remove("levels\\town\\GATE.lvl"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "Levels" / "Town" / "Gate.lvl"));
  // The same path again: the file is gone, so the lookup finds nothing and the call reports that
  // instead of succeeding twice.
  EXPECT_EQ(kxp::remove("levels\\town\\GATE.lvl"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFilesTest, RenameMovesTheNativeFileAndNeverReplacesOne) {
  EXPECT_EQ(kxp::rename("LEVELS\\Town\\gate.lvl", "levels\\town\\Door.lvl"), 0);
  EXPECT_EQ(kxtest::FileText(dir_ / "Levels" / "Town" / "Door.lvl"), "gate");
  EXPECT_FALSE(fs::exists(dir_ / "Levels" / "Town" / "Gate.lvl"));

  std::ofstream(dir_ / "Levels" / "Town" / "Wall.lvl") << "wall";
  // POSIX rename would silently replace Wall.lvl; here an existing target is refused, even when
  // the path gives it in another case.
  EXPECT_EQ(kxp::rename("levels\\town\\door.lvl", "levels\\town\\WALL.LVL"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(kxtest::FileText(dir_ / "Levels" / "Town" / "Wall.lvl"), "wall");
  // Both paths lead to Door.lvl, so the target exists, but as the source itself. The rule against
  // replacing a file must not refuse this.
  EXPECT_EQ(kxp::rename("levels\\town\\door.lvl", "LEVELS\\TOWN\\DOOR.LVL"), 0);  // the same file
}

TEST_F(CrtFilesTest, MkdirMakesTheFolderBesideItsNativeParent) {
  EXPECT_EQ(_mkdir("LEVELS\\town\\Houses"), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "Levels" / "Town" / "Houses"));
  // The name differs from Houses only in case, so it counts as existing, and no second folder may
  // appear on a file system that tells the two apart.
  EXPECT_EQ(_mkdir("levels\\TOWN\\houses"), -1);
  EXPECT_EQ(errno, EEXIST);
  // Missing parents are not created along the way.
  EXPECT_EQ(_mkdir("Levels\\Nowhere\\Houses"), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
