// The tools the game command runs to lay out its data folder (menuart,
// demodata, levelmake, bspmake) refuse a bad command line with one line on
// stderr naming the argument and the reason, a failing exit code and
// nothing written; and they write the same data set, byte for byte, into a
// long folder with a space and a non-ASCII letter in its name, up to the
// longest folder the data set's paths fit under.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemoScripts = KX_LEVEL_SCRIPTS;
// The most bytes the system takes in a path (PATH_MAX less the terminator).
constexpr size_t kMostPathBytes = PATH_MAX - 1;

// base with folders of 'x' added (250 bytes at most each, the system's
// limit on a name being 255) until the whole path has `bytes` bytes.
fs::path Lengthened(fs::path base, size_t bytes) {
  while (base.native().size() < bytes) {
    const size_t left = bytes - base.native().size() - 1;  // after the separator
    // Never leave a single byte, which would need an empty name.
    size_t name = std::min<size_t>(250, left);
    if (left - name == 1) --name;
    base /= std::string(name, 'x');
  }
  return base;
}

// Each path below root, '/'-separated: its bytes for a file, "/" for a folder.
using FileTree = std::map<std::string, std::string>;
FileTree TreeOf(const fs::path& root) {
  FileTree tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string below = e.path().lexically_relative(root).generic_string();
    if (e.is_directory()) {
      tree[below] = "/";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      tree[below].assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

// The names that differ between two trees, or are in one only; empty when
// they agree (a tree's bytes are too many to print).
std::set<std::string> Differences(const FileTree& a, const FileTree& b) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.insert(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.insert(name);
  return names;
}

// What a refusal must leave as it was: every name below root, with a
// file's size (the tests' own unreadable file is not read).
std::map<std::string, uintmax_t> Listing(const fs::path& root) {
  std::map<std::string, uintmax_t> names;
  std::error_code ec, unsized;
  for (fs::recursive_directory_iterator e(root, ec), end; !ec && e != end; e.increment(ec))
    names[e->path().string()] = e->is_regular_file(unsized) ? e->file_size(unsized) : 0;
  return names;
}

std::set<std::string> TopLevelNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class ToolArgumentsTest : public kxtest::TempFolderTest {
 protected:
  ToolArgumentsTest() : TempFolderTest("kx_tool_arguments_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    run_ = dir_ / "run";
    fs::create_directories(run_);
  }
  void TearDown() override {
    // The read-only and unreadable fixtures, opened again to be removed.
    std::error_code ignored;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_, ignored))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    TempFolderTest::TearDown();
  }

  // Runs a tool in run_, its current folder (which it must leave empty).
  kxtest::ToolRun Run(const char* tool, const std::vector<std::string>& args) {
    return kxtest::RunTool(tool, args, run_, dir_ / "stderr.txt");
  }

  // The tools of the game command into folder, as scripts/run-game.sh runs
  // them: each ends with code 0 and says nothing.
  void RunGameCommand(const fs::path& folder) {
    const std::string out = folder.string();
    const struct {
      const char* tool;
      std::vector<std::string> args;
    } runs[] = {
        {"menuart", {out}},
        {"demodata", {out}},
        {"levelmake", {(kDemoScripts / "demo.txt").string(), out}},
        {"levelmake", {(kDemoScripts / "hall.txt").string(), out}},
        {"bspmake", {out, "demo"}},
    };
    for (const auto& r : runs) {
      SCOPED_TRACE(r.tool);
      const kxtest::ToolRun run = Run(r.tool, r.args);
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(fs::is_empty(run_));
  }

  fs::path run_;
};

TEST_F(ToolArgumentsTest, ABadArgumentIsRefusedInOneLineAndNothingIsWritten) {
  // Fixtures beside the tools' current folder, reached as "../f/...".
  const fs::path fixtures = dir_ / "f";
  fs::create_directories(fixtures / "folder");
  std::ofstream(fixtures / "file") << "not a font, a folder or a level script";
  std::ofstream(fixtures / "badcolour.txt") << "package icons.lib\n  icon a.tga 4 4 zz\nend\n";
  std::ofstream(fixtures / "unreadable.txt") << "package a.lib\nend\n";
  fs::create_directories(fixtures / "readonly");
  fs::permissions(fixtures / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(fixtures / "unreadable.txt", fs::perms::none);
  // A user whom permissions do not bind (root) writes and reads them anyway.
  const bool permissionsBind = ::access((fixtures / "readonly").c_str(), W_OK) != 0;
  const std::string demo = (kDemoScripts / "demo.txt").string();
  // Every folder of the path may be made, but not the files under it.
  const std::string tooLong = Lengthened(fixtures / "long", kMostPathBytes - 5).string();

  struct Case {
    const char* tool;
    std::vector<std::string> args;
    int code;
    std::string message;   // a part of stderr
    bool needsPermissions = false;
  };
  const std::string menuartUsage = "usage: menuart FOLDER [FONT]\n", demodataUsage = "usage: demodata FOLDER\n",
                    levelmakeUsage = "usage: levelmake SCRIPT FOLDER\n";
  const std::vector<Case> cases = {
      // menuart FOLDER [FONT]
      {"menuart", {}, 2, menuartUsage},
      {"menuart", {"out", "../f/file", "more"}, 2, menuartUsage},
      {"menuart", {""}, 1, "menuart: FOLDER \"\": no folder named\n"},
      {"menuart", {"../f/file/art"}, 1, "menuart: FOLDER \"../f/file/art\": cannot be made"},
      {"menuart", {tooLong}, 1, "menuart: FOLDER \"" + tooLong + "\": too long"},
      {"menuart", {"../f/readonly"}, 1, "menuart: FOLDER \"../f/readonly\": cannot be written", true},
      {"menuart", {"out", ""}, 1, "menuart: FONT \"\": no file named\n"},
      {"menuart", {"out", "../f/missing.ttf"}, 1, "menuart: FONT \"../f/missing.ttf\": cannot be read"},
      {"menuart", {"out", "../f/folder"}, 1, "menuart: FONT \"../f/folder\": is a folder, not a file\n"},
      {"menuart", {"out", "../f/file"}, 1, "menuart: FONT \"../f/file\": not a font"},
      // demodata FOLDER
      {"demodata", {}, 2, demodataUsage},
      {"demodata", {"out", "more"}, 2, demodataUsage},
      {"demodata", {""}, 1, "demodata: FOLDER \"\": no folder named\n"},
      {"demodata", {"../f/file"}, 1, "demodata: FOLDER \"../f/file\": cannot be made"},
      {"demodata", {tooLong}, 1, "demodata: FOLDER \"" + tooLong + "\": too long"},
      {"demodata", {"../f/readonly/data"}, 1, "demodata: FOLDER \"../f/readonly/data\": cannot be made", true},
      // levelmake SCRIPT FOLDER
      {"levelmake", {demo}, 2, levelmakeUsage},
      {"levelmake", {demo, "out", "more"}, 2, levelmakeUsage},
      {"levelmake", {"", "out"}, 1, "levelmake: SCRIPT \"\": no file named\n"},
      {"levelmake", {"../f/missing.txt", "out"}, 1, "levelmake: SCRIPT \"../f/missing.txt\": cannot be read"},
      {"levelmake", {"../f/folder", "out"}, 1, "levelmake: SCRIPT \"../f/folder\": is a folder, not a file\n"},
      {"levelmake", {"../f/unreadable.txt", "out"}, 1, "levelmake: SCRIPT \"../f/unreadable.txt\": cannot be read",
       true},
      {"levelmake", {demo, ""}, 1, "levelmake: FOLDER \"\": no folder named\n"},
      {"levelmake", {demo, "../f/file/levels"}, 1, "levelmake: FOLDER \"../f/file/levels\": cannot be made"},
      {"levelmake", {demo, tooLong}, 1, "levelmake: FOLDER \"" + tooLong + "\": too long"},
      {"levelmake", {demo, "../f/readonly"}, 1, "levelmake: FOLDER \"../f/readonly\": cannot be written", true},
      // A value of the script that is no number stops it at its line.
      {"levelmake", {"../f/badcolour.txt", "../f/folder"}, 1,
       "levelmake: ../f/badcolour.txt: line 2: \"zz\" is not a hexadecimal number\n"},
      // bspmake FOLDER FORM ..., bspmake convert MAP ARCHIVE ID
      {"bspmake", {"out", "demo", "more"}, 2, "usage: bspmake"},
      {"bspmake", {"out", "generated", "64", "4", "more"}, 2, "usage: bspmake"},
      {"bspmake", {"", "demo"}, 1, "bspmake: FOLDER \"\": no folder named\n"},
      {"bspmake", {"../f/file/level", "demo"}, 1, "bspmake: FOLDER \"../f/file/level\": cannot be made"},
      {"bspmake", {tooLong, "demo"}, 1, "bspmake: FOLDER \"" + tooLong + "\": too long"},
      {"bspmake", {"../f/readonly", "demo"}, 1, "bspmake: FOLDER \"../f/readonly\": cannot be written", true},
      {"bspmake", {"out", "generated", "many", "4"}, 1,
       "bspmake: FACES \"many\": wants a whole number from 1 to 200000\n"},
      {"bspmake", {"out", "generated", "99999999999", "4"}, 1, "bspmake: FACES \"99999999999\": wants a whole"},
      {"bspmake", {"out", "generated", "64", "4x"}, 1, "bspmake: SHADERS \"4x\": wants a whole number from 1 to 4096\n"},
      {"bspmake", {"out", "generated", "64", "0"}, 1, "bspmake: SHADERS \"0\": wants a whole"},
      {"bspmake", {"out", "halls", ""}, 1, "bspmake: ROOMS \"\": wants a whole number from 2 to 4096\n"},
      {"bspmake", {"out", "halls", "-3"}, 1, "bspmake: ROOMS \"-3\": wants a whole"},
      {"bspmake", {"convert", "", "a.pbs", "a"}, 1, "bspmake: MAP \"\": no file named\n"},
      {"bspmake", {"convert", "../f/folder", "a.pbs", "a"}, 1, "bspmake: MAP \"../f/folder\": is a folder, not a file\n"},
      {"bspmake", {"convert", "../f/file", "", "a"}, 1, "bspmake: ARCHIVE \"\": no file named\n"},
      {"bspmake", {"convert", "../f/file", "none/a.pbs", "a"}, 1,
       "bspmake: ARCHIVE \"none/a.pbs\": its folder is missing\n"},
      {"bspmake", {"convert", "../f/file", "a.pbs", ""}, 1, "bspmake: ID \"\": wants 1 to 3 characters\n"},
      {"bspmake", {"convert", "../f/file", "a.pbs", "abcd"}, 1, "bspmake: ID \"abcd\": wants 1 to 3 characters\n"},
  };
  const auto before = Listing(dir_);
  const auto rootBefore = TopLevelNames("/");
  for (const Case& c : cases) {
    if (c.needsPermissions && !permissionsBind) continue;
    std::string what = c.tool;
    for (const std::string& a : c.args) what += " \"" + a.substr(0, 40) + "\"";
    SCOPED_TRACE(what);
    const kxtest::ToolRun run = Run(c.tool, c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The usage names every form; a refused value takes one line.
    if (c.code == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    auto after = Listing(dir_);
    after.erase((dir_ / "stderr.txt").string());
    EXPECT_EQ(after, before);
  }
  // An empty folder's files would have gone under "/" or into the current
  // folder.
  EXPECT_EQ(TopLevelNames("/"), rootBefore);
}

// The data set in a short folder, then in the longest folder its paths fit
// under (about 4,000 bytes, with a space and "é" in it): the same files,
// byte for byte. A limit anywhere short of the system's shows there.
TEST_F(ToolArgumentsTest, TheGameCommandWritesTheSameDataIntoALongFolder) {
  const fs::path shortFolder = dir_ / "data";
  RunGameCommand(shortFolder);
  const FileTree expected = TreeOf(shortFolder);
  ASSERT_FALSE(expected.empty());
  size_t longestBelow = 0;
  for (const auto& [name, bytes] : expected) longestBelow = std::max(longestBelow, name.size());

  const size_t bytes = kMostPathBytes - 1 - longestBelow;
  const fs::path folder = Lengthened(dir_ / "a long dé folder", bytes);
  ASSERT_EQ(folder.native().size(), bytes);
  RunGameCommand(folder);
  EXPECT_EQ(Differences(TreeOf(folder), expected), std::set<std::string>{});
}

}  // namespace
