// ShellExecuteA: programs started without a shell, web pages recorded.
#include <gtest/gtest.h>
#include <shellapi.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "kxp/shell_test.h"

namespace fs = std::filesystem;

namespace {

TEST(Shell, StartsAProgramWithoutAShell) {
  fs::path dir = fs::temp_directory_path() / ("kxp_shell_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path prog = dir / "Game";
  {
    // A stand-in program that writes its arguments and working folder.
    std::ofstream f(prog);
    // The working folder goes first and starts the file afresh; each argument then gets a
    // bracketed line of its own, so a wrongly split or joined argument shows.
    f << "#!/bin/sh\npwd > out.txt\nfor a in \"$@\"; do echo \"[$a]\" >> out.txt; done\n";
  }
  fs::permissions(prog, fs::perms::owner_all);
  // The file on disk is called Game without an extension, so the start succeeds only if the layer
  // finds it despite the ".exe".
  std::string win = kxp::ToWindowsPath(prog.string()) + ".exe";  // the ".exe" the callers name
  std::string folder = kxp::ToWindowsPath(dir.string());
  // A shell would take the semicolon as the end of a command and run what stands in $(id). Here
  // both must arrive as plain text.
  HINSTANCE r = ShellExecuteA(nullptr, "open", win.c_str(), "one \"two words\" ;touch_x $(id)", folder.c_str(),
                              SW_SHOW);
  // ShellExecuteA reports success as a value above 32; the SE_ERR codes below are smaller.
  EXPECT_GT(reinterpret_cast<INT_PTR>(r), 32);
  // Up to a minute: a loaded machine may take seconds to start a program.
  for (int i = 0; i < 6000 && kxtest::FileText(dir / "out.txt").find("[$(id)]") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait above looks for the last argument, so the earlier lines are already written.
  EXPECT_EQ(kxtest::FileText(dir / "out.txt"), dir.string() + "\n[one]\n[two words]\n[;touch_x]\n[$(id)]\n");
  EXPECT_FALSE(fs::exists(dir / "touch_x"));

  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "C:\\no\\such.exe", nullptr, nullptr, SW_SHOW)),
            SE_ERR_FNF);
  std::ofstream(dir / "notes.txt") << "x";
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", (dir / "notes.txt").c_str(), nullptr, nullptr,
                                                    SW_SHOW)),
            SE_ERR_NOASSOC);
  // The program exists, but a verb other than "open" is refused even so.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", win.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  // Web pages are only recorded while tests run.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "https://example.org/support", nullptr, nullptr,
                                                    SW_SHOW)),
            32);
  auto rec = kxp::ShellExecuted();
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec.back().file, "https://example.org/support");
  // No process was started for the page, so its record has pid 0.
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

}  // namespace
