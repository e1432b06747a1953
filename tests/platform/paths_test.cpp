// Windows-shaped paths: letter case, backslashes and drives resolved; and
// the search without regard to case answering from kept folder listings
// exactly as a fresh reading of the folder would, whoever changed the folder
// and however a kept listing is checked.
#include <direct.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kxp/paths_test.h"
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

// --- Kept folder listings ---

namespace {

// What the search answered before folders were kept: the name when it exists
// as written, else the first name a reading of the folder gives that equals
// it without regard to case, else the name as given.
std::string FreshAnswer(const fs::path& dir, const std::string& name) {
  struct stat st;
  if (lstat((dir / name).c_str(), &st) == 0) return name;
  std::string found = name;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

// The ways a kept listing is checked.
struct ListingMode {
  const char* what;
  bool watch;
  bool wholeSeconds;
  int64_t clockOffset;
};

const ListingMode kWatched{"watched, stamps in whole seconds", true, true, 0};
const ListingMode kSettled{"unwatched, the folder settled", false, false, 3600};

class FolderListingsTest : public kxtest::TempFolderTest {
 protected:
  FolderListingsTest() : TempFolderTest("kxp_listings_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    kxp::ResetFolderListings();
  }
  void TearDown() override {
    kxp::ResetFolderListings();
    TempFolderTest::TearDown();
  }

  static void Use(const ListingMode& mode) {
    kxp::ResetFolderListings();
    kxp::WatchKeptFolders(mode.watch);
    kxp::UseWholeSecondFolderStamps(mode.wholeSeconds);
    kxp::SetListingClockOffset(mode.clockOffset);
  }

  // "Pics" afresh: a picture, a folder and a name twice, differing only in
  // case, or once.
  static void MakePictures(bool twins = true) {
    fs::remove_all("Pics");
    fs::create_directories("Pics/Hud");
    for (const char* name : {"Pics/Back.bmp", "Pics/Twin.bmp", "Pics/TWIN.bmp"})
      if (twins || std::string(name) != "Pics/TWIN.bmp") std::ofstream(name) << name;
  }

  static std::string Resolved(const std::string& name) { return kxp::ResolvePath(("Pics\\" + name).c_str()); }
  static std::string Expected(const std::string& name) { return "Pics/" + FreshAnswer("Pics", name); }
};

// Every name the changes below make, move or remove, in some other case.
const char* const kQueries[] = {"Back.bmp",  "back.bmp",   "BACK.BMP",    "hud",       "twin.bmp",   "TWIN.BMP",
                                "Twin.bmp",  "COPIED.bmp", "made",        "DIR2",      "written.TXT", "moved.bmp",
                                "FRONT.bmp", "behind.BMP", "other.bmp",   "missing.bmp"};

bool Exchange(const char* a, const char* b) {
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
}

TEST_F(FolderListingsTest, AnswersAfterEveryKindOfChangeEqualAFreshReading) {
  struct Change {
    const char* what;
    std::function<bool()> make;  // false: not possible here, skipped
  } changes[] = {
      {"nothing", [] { return true; }},
      {"CopyFileA makes a name", [] { return CopyFileA("Pics\\Back.bmp", "Pics\\Copied.bmp", TRUE) != 0; }},
      {"CopyFileA replaces a name", [] { return CopyFileA("Pics\\Twin.bmp", "Pics\\back.BMP", FALSE) != 0; }},
      {"CreateDirectoryA", [] { return CreateDirectoryA("Pics\\Made", nullptr) != 0; }},
      {"_mkdir", [] { return _mkdir("Pics\\Dir2") == 0; }},
      {"kxp::fopen writes a new file",
       [] {
         FILE* f = kxp::fopen("Pics\\Written.txt", "w");
         return f && std::fclose(f) == 0;
       }},
      {"MoveFileA brings a file in",
       [] {
         std::ofstream("Outside.bmp") << "x";
         return MoveFileA("Outside.bmp", "Pics\\Moved.bmp") != 0;
       }},
      {"MoveFileA renames within", [] { return MoveFileA("Pics\\back.bmp", "Pics\\Front.bmp") != 0; }},
      {"kxp::rename moves a file away", [] { return kxp::rename("Pics\\BACK.bmp", "Back.bmp") == 0; }},
      {"DeleteFileA", [] { return DeleteFileA("Pics\\BACK.BMP") != 0; }},
      {"kxp::remove removes a twin", [] { return kxp::remove("Pics\\TWIN.bmp") == 0; }},
      {"RemoveDirectoryA", [] { return RemoveDirectoryA("Pics\\HUD") != 0; }},
      {"a file made behind its back",
       [] {
         std::ofstream("Pics/Behind.bmp") << "x";
         return true;
       }},
      {"a twin made behind its back",
       [] {
         std::ofstream("Pics/BACK.bmp") << "x";
         return true;
       }},
      {"a file removed behind its back", [] { return fs::remove("Pics/Back.bmp"); }},
      {"a twin removed behind its back", [] { return fs::remove("Pics/Twin.bmp"); }},
      {"a file renamed behind its back",
       [] {
         fs::rename("Pics/Back.bmp", "Pics/Front.bmp");
         return true;
       }},
      {"a file and a folder exchange names", [] { return Exchange("Pics/Back.bmp", "Pics/Hud"); }},
      {"the folder replaced by another of the same name",
       [] {
         fs::rename("Pics", "PicsBefore");
         fs::create_directories("Pics");
         std::ofstream("Pics/BACK.BMP") << "x";
         std::ofstream("Pics/Other.bmp") << "x";
         return true;
       }},
  };
  for (const ListingMode& mode : {kWatched, kSettled}) {
    for (bool twins : {true, false}) {
      for (const Change& change : changes) {
        const std::string where = std::string(change.what) + " (" + mode.what + (twins ? ", twins)" : ")");
        Use(mode);
        for (const char* left : {"PicsBefore", "Back.bmp", "Outside.bmp"}) fs::remove_all(left);
        MakePictures(twins);
        ASSERT_EQ(Resolved("none.bmp"), "Pics/none.bmp");  // read and kept
        if (!change.make()) {
          ADD_FAILURE() << where << " failed";
          continue;
        }
        for (const char* q : kQueries) EXPECT_EQ(Resolved(q), Expected(q)) << q << " after " << where;
      }
    }
  }
}

TEST_F(FolderListingsTest, RepeatedMissesInAFolderReadItOnce) {
  for (const ListingMode& mode : {kWatched, kSettled}) {
    Use(mode);
    MakePictures();
    ASSERT_EQ(Resolved("none.bmp"), "Pics/none.bmp");
    const uint64_t read = kxp::FolderReadings();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Resolved("NONE" + std::to_string(i)), "Pics/NONE" + std::to_string(i));
    EXPECT_EQ(Resolved("back.BMP"), "Pics/Back.bmp");
    EXPECT_EQ(kxp::FolderReadings(), read) << mode.what;
  }
}

// The shape of a map conversion: pictures copied one by one into a folder,
// each copy's new name first searched for there. (A folder holding names
// that differ only in case is read again after a change: which of them a
// reading gives first may change with it.)
TEST_F(FolderListingsTest, AFolderCopiedIntoOneNameAtATimeIsReadOnce) {
  MakePictures(false);
  ASSERT_EQ(Resolved("none.bmp"), "Pics/none.bmp");
  const uint64_t read = kxp::FolderReadings();
  for (int i = 0; i < 200; ++i) {
    const std::string name = "Copy" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(CopyFileA("Pics\\Back.bmp", ("Pics\\" + name).c_str(), TRUE)) << name;
    EXPECT_EQ(Resolved("COPY" + std::to_string(i) + ".BMP"), "Pics/" + name);
  }
  EXPECT_EQ(kxp::FolderReadings(), read);
}

// Without watches, a folder's stamp is all that tells a change. A name made
// in the same second as the reading, on a file system that keeps whole
// seconds, leaves the stamp as it was: such a listing must not be kept.
TEST_F(FolderListingsTest, AnUnwatchedListingReadInTheSecondOfAChangeIsNotKept) {
  kxp::WatchKeptFolders(false);
  kxp::UseWholeSecondFolderStamps(true);
  MakePictures();
  ASSERT_EQ(Resolved("fresh.bmp"), "Pics/fresh.bmp");
  std::ofstream("Pics/Fresh.bmp") << "x";
  EXPECT_EQ(Resolved("FRESH.BMP"), "Pics/Fresh.bmp");
}

TEST_F(FolderListingsTest, ThreadsCopyingIntoOneFolderFindTheirOwnNames) {
  MakePictures(false);
  constexpr int kThreads = 4;
  constexpr int kCopies = 50;
  std::vector<std::string> wrong[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kCopies; ++i) {
        const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i) + ".bmp";
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (Resolved(upper) != "Pics/" + upper ||
            !CopyFileA("Pics\\Back.bmp", ("Pics\\" + name).c_str(), TRUE) || Resolved(upper) != "Pics/" + name)
          wrong[t].push_back(name);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(wrong[t].empty()) << "thread " << t << " first: " << wrong[t][0];
}

// A child made by fork shares the parent's queue of change reports; the
// child's own searches must not take the reports the parent waits for.
TEST_F(FolderListingsTest, ChangesAForkedChildMakesReachTheParent) {
  Use(kWatched);
  MakePictures(false);
  ASSERT_EQ(Resolved("none.bmp"), "Pics/none.bmp");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Resolved("none.bmp");
    std::ofstream("Pics/Child.bmp") << "x";
    Resolved("none.bmp");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Resolved("CHILD.BMP"), "Pics/Child.bmp");
}

}  // namespace
