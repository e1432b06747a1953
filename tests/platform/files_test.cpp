#include <direct.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "kxp/shell_test.h"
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
  }
  void TearDown() override {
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
  unsetenv("KXP_DRIVE_D");
}

TEST(SplitPath, PartsOfWindowsPaths) {
  struct Case {
    const char* in;
    const char *drive, *dir, *name, *ext;
  } cases[] = {
      {"C:\\games\\demo\\TaleOfVarn.exe", "C:", "\\games\\demo\\", "TaleOfVarn", ".exe"},
      {"TaleOfVarn.exe", "", "", "TaleOfVarn", ".exe"},
      {"d:/x.y/file", "d:", "/x.y/", "file", ""},
      {"\\dir\\a.b.c", "", "\\dir\\", "a.b", ".c"},
      {"C:", "C:", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.in, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.in;
    EXPECT_STREQ(dir, c.dir) << c.in;
    EXPECT_STREQ(name, c.name) << c.in;
    EXPECT_STREQ(ext, c.ext) << c.in;
  }
  char name[_MAX_FNAME];
  _splitpath("C:\\a\\b.txt", nullptr, nullptr, name, nullptr);  // parts may be left out
  EXPECT_STREQ(name, "b");
  std::string longName(1000, 'n');
  _splitpath(longName.c_str(), nullptr, nullptr, name, nullptr);  // cut, never overrun
  EXPECT_EQ(std::string(name).size(), size_t(_MAX_FNAME - 1));
}

// The Windows C runtime's generator: state = state * 214013 + 2531011 (mod
// 2^32), each result bits 16 to 30 of the new state. From seed 1 its first
// results are 41, 18467, 6334.
TEST(Rand, OneGeneratorWithWindowsResults) {
  uint32_t state = 1;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  };
  srand(1);
  EXPECT_EQ(rand(), next());
  EXPECT_EQ(rand(), next());
  EXPECT_EQ(std::rand(), next());  // the same generator however it is named
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rand(), next()) << i;
  srand(1);
  EXPECT_EQ(rand(), 41);  // the well-known first result, as a check of the formula above
  EXPECT_EQ(RAND_MAX, 32767);
}

TEST(Shell, StartsAProgramWithoutAShell) {
  fs::path dir = fs::temp_directory_path() / ("kxp_shell_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path prog = dir / "Game";
  {
    // A stand-in program that writes its arguments and working folder.
    std::ofstream f(prog);
    f << "#!/bin/sh\npwd > out.txt\nfor a in \"$@\"; do echo \"[$a]\" >> out.txt; done\n";
  }
  fs::permissions(prog, fs::perms::owner_all);
  std::string win = kxp::ToWindowsPath(prog.string()) + ".exe";  // the ".exe" the callers name
  std::string folder = kxp::ToWindowsPath(dir.string());
  HINSTANCE r = ShellExecuteA(nullptr, "open", win.c_str(), "one \"two words\" ;touch_x $(id)", folder.c_str(),
                              SW_SHOW);
  EXPECT_GT(reinterpret_cast<INT_PTR>(r), 32);
  for (int i = 0; i < 200 && kxtest::FileText(dir / "out.txt").find("[$(id)]") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(kxtest::FileText(dir / "out.txt"), dir.string() + "\n[one]\n[two words]\n[;touch_x]\n[$(id)]\n");
  EXPECT_FALSE(fs::exists(dir / "touch_x"));

  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "C:\\no\\such.exe", nullptr, nullptr, SW_SHOW)),
            SE_ERR_FNF);
  std::ofstream(dir / "notes.txt") << "x";
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", (dir / "notes.txt").c_str(), nullptr, nullptr,
                                                    SW_SHOW)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", win.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  // Web pages are only recorded while tests run.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "https://example.org/support", nullptr, nullptr,
                                                    SW_SHOW)),
            32);
  auto rec = kxp::ShellExecuted();
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec.back().file, "https://example.org/support");
  EXPECT_EQ(rec.back().pid, 0);
  fs::remove_all(dir);
}

TEST(Shell, CommandLinesSplitLikeWindows) {
  using V = std::vector<std::string>;
  EXPECT_EQ(kxp::SplitCommandLine("  a  b "), (V{"a", "b"}));
  EXPECT_EQ(kxp::SplitCommandLine("\"a b\" c"), (V{"a b", "c"}));
  EXPECT_EQ(kxp::SplitCommandLine("a\\\"b"), (V{"a\"b"}));
  EXPECT_EQ(kxp::SplitCommandLine("C:\\dir\\ x"), (V{"C:\\dir\\", "x"}));
  EXPECT_EQ(kxp::SplitCommandLine("\"\""), (V{""}));
  EXPECT_TRUE(kxp::SplitCommandLine("").empty());
}

TEST(Sound, SndPlaySoundRefusesAMissingFileAndStopsOnNull) {
  EXPECT_FALSE(sndPlaySoundA("C:\\no\\such.wav", SND_ASYNC | SND_NOWAIT));
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
}

}  // namespace
