// Win32 file and folder calls and the C runtime's drive and folder calls,
// all through Windows-shaped paths.
#include <direct.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file_text.h"
#include "kxp/paths_test.h"
#include "long_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = kxtest::FreshTempFolder("kxp_files_");
    fs::create_directories(root / "Audio" / "English" / "AnimVoices");
    for (const char* f : {"Audio/Click.WAV", "Audio/ok.wav", "Audio/Readme.txt", "Audio/noext", "Audio/a.b.wav"})
      std::ofstream(root / f) << f;
    old = fs::current_path();
    fs::current_path(root);
    const char* d = std::getenv("KXP_DRIVE_D");
    oldDriveD = d ? std::optional<std::string>(d) : std::nullopt;
  }
  // A test may map D: and move about the drives: the mapping goes back, and
  // every drive forgets the folder it kept, as in a process that never left C:.
  void TearDown() override {
    if (oldDriveD)
      setenv("KXP_DRIVE_D", oldDriveD->c_str(), 1);
    else
      unsetenv("KXP_DRIVE_D");
    kxp::ForgetDriveFolders();
    fs::current_path(old);
    fs::remove_all(root);
  }
  std::vector<std::string> Find(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
  fs::path root, old;
  std::optional<std::string> oldDriveD;
};

TEST_F(FilesTest, FolderSearchesMatchWildcardsWithoutRegardToCase) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Find("audio\\*.wav"), (V{"a.b.wav", "Click.WAV", "ok.wav"}));
  EXPECT_EQ(Find("AUDIO\\c?ick.*"), (V{"Click.WAV"}));
  EXPECT_EQ(Find("Audio\\noext.*"), (V{"noext"}));  // "name.*" takes a name without extension
  V all = Find("Audio\\*.*");
  EXPECT_EQ(all, (V{".", "..", "a.b.wav", "Click.WAV", "English", "noext", "ok.wav", "Readme.txt"}));
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("Audio\\English", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileA("Audio\\Readme.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, std::string("Audio/Readme.txt").size());
  EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  EXPECT_EQ(FindFirstFileA("Audio\\*.mp3", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("Missing\\*.wav", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x10), &d));

  // Searches relative to the current folder follow _chdir.
  ASSERT_EQ(_chdir("AUDIO\\english"), 0);
  EXPECT_TRUE(Find("*.wav").empty());
  EXPECT_EQ(Find("*"), (V{".", "..", "AnimVoices"}));
}

TEST_F(FilesTest, AttributesDirectoriesCopiesMovesAndDeletes) {
  EXPECT_EQ(GetFileAttributesA("audio\\CLICK.wav") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA("AUDIO"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(GetFileAttributesA("Audio") & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("Audio\\nothing.wav"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(CreateDirectoryA("SavedGames", nullptr));
  EXPECT_FALSE(CreateDirectoryA("savedgames", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA("No\\Such\\Dir", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  EXPECT_TRUE(CopyFileA("audio\\ok.WAV", "savedgames\\Copy.wav", TRUE));
  EXPECT_EQ(kxtest::FileText(root / "SavedGames" / "Copy.wav"), "Audio/ok.wav");
  EXPECT_FALSE(CopyFileA("audio\\click.wav", "SavedGames\\copy.wav", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(kxtest::FileText(root / "SavedGames" / "Copy.wav"), "Audio/ok.wav");  // untouched
  EXPECT_TRUE(CopyFileA("audio\\click.wav", "SavedGames\\copy.wav", FALSE));
  EXPECT_EQ(kxtest::FileText(root / "SavedGames" / "Copy.wav"), "Audio/Click.WAV");
  EXPECT_FALSE(CopyFileA("audio\\none.wav", "SavedGames\\x.wav", FALSE));
  EXPECT_FALSE(CopyFileA("audio\\ok.wav", "Audio\\OK.WAV", FALSE));  // onto itself
  EXPECT_EQ(kxtest::FileText(root / "Audio" / "ok.wav"), "Audio/ok.wav");
  EXPECT_FALSE(CopyFileA("audio\\ok.wav", "Gone\\x.wav", FALSE));
  for (auto& e : fs::directory_iterator(root / "SavedGames"))  // no temporary left behind
    EXPECT_EQ(e.path().filename().string().find("kxpcopy"), std::string::npos);

  EXPECT_FALSE(MoveFileA("SavedGames\\copy.wav", "audio\\OK.wav"));  // target exists
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileA("SavedGames\\copy.wav", "audio\\moved.wav"));
  EXPECT_TRUE(fs::exists(root / "Audio" / "moved.wav"));
  EXPECT_FALSE(fs::exists(root / "SavedGames" / "Copy.wav"));

  EXPECT_TRUE(DeleteFileA("AUDIO\\MOVED.WAV"));
  EXPECT_FALSE(fs::exists(root / "Audio" / "moved.wav"));
  EXPECT_FALSE(DeleteFileA("AUDIO\\MOVED.WAV"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA("Audio"));  // folders are not files
  EXPECT_TRUE(fs::exists(root / "Audio"));
}

TEST_F(FilesTest, DriveAndFolderCalls) {
  char buf[_MAX_PATH];
  ASSERT_NE(_getcwd(buf, sizeof(buf)), nullptr);
  EXPECT_EQ(std::string(buf), kxp::ToWindowsPath(root.string()));
  EXPECT_EQ(_getdrive(), 3);
  EXPECT_EQ(_getcwd(buf, 4), nullptr);  // too small: no overrun
  char* owned = _getcwd(nullptr, 0);
  ASSERT_NE(owned, nullptr);
  EXPECT_STREQ(owned, kxp::ToWindowsPath(root.string()).c_str());
  std::free(owned);

  EXPECT_EQ(_chdir("audio\\ENGLISH\\animvoices"), 0);
  EXPECT_EQ(fs::current_path(), root / "Audio" / "English" / "AnimVoices");
  EXPECT_EQ(_chdir(".."), 0);
  EXPECT_EQ(fs::current_path(), root / "Audio" / "English");
  EXPECT_EQ(_chdir("NoSuchFolder"), -1);
  EXPECT_EQ(fs::current_path(), root / "Audio" / "English");
  EXPECT_EQ(_chdir(kxp::ToWindowsPath(root.string()).c_str()), 0);
  EXPECT_EQ(fs::current_path(), root);

  // A mapped drive: D: is the Audio folder.
  setenv("KXP_DRIVE_D", (root / "Audio").c_str(), 1);
  EXPECT_EQ(_chdrive(4), 0);
  EXPECT_EQ(_getdrive(), 4);
  ASSERT_NE(_getcwd(buf, sizeof(buf)), nullptr);
  EXPECT_STREQ(buf, "D:\\");
  EXPECT_EQ(_chdir("\\English"), 0);  // rooted: from the current drive's root
  EXPECT_EQ(fs::current_path(), root / "Audio" / "English");
  EXPECT_EQ(_chdrive(3), 0);  // back to C:, in the folder it had
  EXPECT_EQ(fs::current_path(), root);
  EXPECT_EQ(_chdrive(4), 0);  // and D: remembers its own
  EXPECT_EQ(fs::current_path(), root / "Audio" / "English");
  EXPECT_EQ(_chdrive(17), -1);  // Q: is not mapped
}

// The current folder comes back whole however long it is, and a folder that
// is gone comes back as none: never as a root a caller would write in.
// Makes and enters, name by name, a folder below `base` whose path is
// `length` bytes long: past the system's limit no single call can name it.
// Returns its path.
std::string EnterFolderNameByName(const fs::path& base, std::size_t length) {
  constexpr std::size_t kName = 150;
  std::string path = base.string();
  fs::current_path(base);
  while (path.size() < length) {
    const std::size_t left = length - path.size() - 1;
    const std::string name(left <= kName ? left : std::min(kName, left - 2), 'd');
    if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0) {
      ADD_FAILURE() << "cannot make or enter a name at " << path.size() << " bytes";
      break;
    }
    path += "/" + name;
  }
  return path;
}

// Leaves the folders entered below `base`, removing each on the way up.
void RemoveFoldersUpTo(const fs::path& base) {
  for (;;) {
    char* here = getcwd(nullptr, 0);
    if (!here) return;
    const std::string folder = here;
    std::free(here);
    if (folder.size() <= base.string().size()) return;
    const std::string name = folder.substr(folder.rfind('/') + 1);
    if (chdir("..") != 0 || rmdir(name.c_str()) != 0) return;
  }
}

TEST_F(FilesTest, CurrentFolderCallsGiveALongFolderWholeAndAGoneOneAsNone) {
  const auto expectWhole = [](const std::string& expected, std::size_t length) {
    char* owned = _getcwd(nullptr, 0);
    ASSERT_NE(owned, nullptr) << length;
    EXPECT_EQ(std::string(owned), expected);
    std::free(owned);
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    ASSERT_EQ(size, expected.size() + 1) << length;
    std::vector<char> buf(size);
    EXPECT_EQ(GetCurrentDirectoryA(size, buf.data()), expected.size());
    EXPECT_EQ(std::string(buf.data()), expected);
  };
  for (std::size_t length : {300u, 1000u, 4000u}) {
    const fs::path deep = kxtest::MakeLongFolder(root, length, "d\xc3\xa9" "ep f");
    fs::current_path(deep);
    const std::string expected = kxp::ToWindowsPath(deep.string());
    expectWhole(expected, length);
    EXPECT_EQ(_chdir(expected.c_str()), 0);
  }
  // Past the system's 4,095 bytes: read whole all the same; named whole, it
  // cannot be gone to, and the current folder stays where it is.
  {
    const std::string expected = kxp::ToWindowsPath(EnterFolderNameByName(root, 5000));
    expectWhole(expected, 5000);
    EXPECT_EQ(_chdir(expected.c_str()), -1);
    EXPECT_FALSE(SetCurrentDirectoryA(expected.c_str()));
    expectWhole(expected, 5000);
    RemoveFoldersUpTo(root);
  }
  const fs::path gone = root / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  char buf[MAX_PATH] = "untouched";
  SetLastError(0);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(_getcwd(buf, sizeof buf), nullptr);
}

}  // namespace
