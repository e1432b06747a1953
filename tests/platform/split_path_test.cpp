// _splitpath: the parts of Windows paths.
#include <direct.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitPath, PartsOfWindowsPaths) {
  // Either slash ends a directory and stays with it. The extension starts at the last dot of the
  // name, so a.b.c gives a.b and .c, while the dot in d:/x.y/file belongs to the directory.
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
    // Left uninitialised for each case, so a missing part passes only if the call writes an empty
    // string.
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

}  // namespace
