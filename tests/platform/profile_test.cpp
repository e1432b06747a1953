/*
 * Checks the Windows private profile calls, which read and write ini files, against a real file in
 * a temporary folder made afresh for each test. Tests put a known text in the file, call the
 * functions, and compare the returned values and lengths or the whole text of the file afterwards.
 * Reading, listing and editing share one sample text, so changing a line of it affects several
 * tests. The current folder is shared by the whole process, so the fixture saves it and puts it
 * back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_text.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old = fs::current_path();
    root = kxtest::FreshTempFolder("kxp_profile_");
    fs::create_directories(root / "Sub");
    ini = (root / "Test.ini").string();
  }
  void TearDown() override {
    // Goes back before deleting, because the last test moves into a folder under root; the process
    // would otherwise be left in a folder that no longer exists.
    fs::current_path(old);
    fs::remove_all(root);
  }

  // Replaces the whole file and keeps line ends exactly as given. The temporary stream closes at
  // the end of the statement, so the text is on disk before the next call reads it.
  void Put(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
  fs::path old;  // the current folder before the test
  // Every read through here also checks that the returned length matches the text. That holds for
  // single values and empty lists, but not for lists of names, which contain zeros. The size must
  // not exceed the 256 bytes of buf.
  std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256) {
    char buf[256];
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, ini.c_str());
    EXPECT_EQ(n, std::strlen(buf));
    return buf;
  }

  fs::path root;
  std::string ini;
};

// Each odd line serves a case below: blanks around a key, an unmatched quote, an empty value, a
// line without an equals sign, and a section name with blanks inside its brackets.
const char* kSample =
    "; leading comment\r\n"
    "[Video]\r\n"
    "XRes=800\r\n"
    "  YRes =  600  \r\n"
    "Name=\"quoted value\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "\r\n"
    "; about sound\r\n"
    "[ Sound ]\r\n"
    "Volume=-1\r\n"
    "Junk=12abc\r\n"
    "Text=abc\r\n"
    "Plus=+5\r\n";

TEST_F(ProfileTest, ReadsValuesWithWindowsRules) {
  Put(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"Video", "XRes", "d", "800"},
      {"video", "xres", "d", "800"},             // names without regard to case
      {"VIDEO", "YRes", "d", "600"},             // blanks around key and value trimmed
      {"Video", "Name", "d", "quoted value"},    // matching quotes dropped
      {"Video", "Single", "d", "x"},
      {"Video", "Half", "d", "\"open"},          // an unmatched quote stays
      {"Video", "Empty", "d", ""},               // present but empty: no default
      {"Video", "NoEquals", "d", "d"},           // not an entry
      {"Video", "Missing", "def  \t", "def"},    // default loses trailing blanks
      {"Video", "Missing", nullptr, ""},
      {"Sound", "Volume", "d", "-1"},            // "[ Sound ]" names Sound
      {"Nowhere", "XRes", "d", "d"},
      {"Video", "Volume", "d", "d"},             // keys belong to their own section
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(Get("Video", "XRes", "640"), "640");
  EXPECT_EQ(GetPrivateProfileIntA("Video", "XRes", 640, ini.c_str()), 640u);
  // Asking for the section names of a missing file gives an empty list, not the default text.
  EXPECT_EQ(Get(nullptr, nullptr), "");
  EXPECT_FALSE(fs::exists(ini));  // reading creates nothing
}

// The default is 77, which no entry holds, so falling back can be told from parsing. "12abc" gives
// 12, while "abc" gives 0 and not 77, because a value is present. The function returns an unsigned
// number, hence the cast for -1.
TEST_F(ProfileTest, IntegersParseLeadingDecimalDigits) {
  Put(kSample);
  struct Case {
    const char* section;
    const char* key;
    int want;
  } cases[] = {
      {"Video", "XRes", 800}, {"Video", "YRes", 600}, {"Sound", "Volume", -1}, {"Sound", "Junk", 12},
      {"Sound", "Text", 0},   {"Sound", "Plus", 5},   {"Video", "Empty", 77},  // empty value: the default
      {"Video", "Missing", 77},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(c.section, c.key, 77, ini.c_str())), c.want) << c.key;
}

TEST_F(ProfileTest, TruncatesValuesAndReturnsLengths) {
  Put("[S]\nK=abcdef\n");
  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  // The size includes the closing zero: 4 leaves room for "abc" and returns 3. A size of 7 just
  // fits "abcdef", and a default is cut the same way.
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, 4, ini.c_str()), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'z');  // nothing written past the given size
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, 7, ini.c_str()), 6u);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(GetPrivateProfileStringA("S", "Missing", "defaultlong", buf, 5, ini.c_str()), 4u);
  EXPECT_STREQ(buf, "defa");
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, 0, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", nullptr, 10, ini.c_str()), 0u);
}

TEST_F(ProfileTest, NullSectionOrKeyListsNames) {
  Put(kSample);
  char buf[64];
  std::memset(buf, 'z', sizeof buf);
  // With no section given, the key plays no part. Each name ends in a zero and one more zero
  // closes the list; the returned count leaves out that last one, so "Video" and "Sound" make 6 +
  // 6 = 12.
  DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "d", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("Video\0Sound\0", 12));
  EXPECT_EQ(buf[n], '\0');

  n = GetPrivateProfileStringA("sound", nullptr, "d", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Volume\0Junk\0Text\0Plus\0\0", 23));

  // Too small: cut, two zeros at the end, size - 2 returned.
  std::memset(buf, 'z', sizeof buf);
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 9, ini.c_str());
  EXPECT_EQ(n, 7u);
  // Seven bytes are left for names, so the second one is cut to "S" and still delivered.
  EXPECT_EQ(std::string(buf, 9), std::string("Video\0S\0\0", 9));
  EXPECT_EQ(buf[9], 'z');

  // A missing section lists nothing: an empty list.
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(GetPrivateProfileStringA("Nowhere", nullptr, "d", buf, sizeof buf, ini.c_str()), 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');
}

TEST_F(ProfileTest, WritingCreatesFileSectionAndKey) {
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "XRes", "1024", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "YRes", "768", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Sound", "Volume", "50", ini.c_str()));
  // A new file gets Windows line ends, and a blank line parts a new section from the one before
  // it.
  EXPECT_EQ(kxtest::FileText(ini), "[Video]\r\nXRes=1024\r\nYRes=768\r\n\r\n[Sound]\r\nVolume=50\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("video", "xres", 0, ini.c_str()), 1024u);
}

// A replaced entry stays in its place but takes the key's spelling from the call, so "XRes"
// becomes "xres". Depth goes in after "Empty=" and before "NoEquals", which does not count as an
// entry. Deleting a key that is not there succeeds and changes nothing.
TEST_F(ProfileTest, WritingKeepsCommentsBlankLinesAndOtherKeys) {
  Put(kSample);
  ASSERT_TRUE(WritePrivateProfileStringA("VIDEO", "xres", "1280", ini.c_str()));  // replaces, any case
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "Depth", "32", ini.c_str()));   // after the last entry
  ASSERT_TRUE(WritePrivateProfileStringA("Sound", "Junk", nullptr, ini.c_str()));  // deletes the key
  ASSERT_TRUE(WritePrivateProfileStringA("Sound", "Absent", nullptr, ini.c_str()));
  EXPECT_EQ(kxtest::FileText(ini),
            "; leading comment\r\n"
            "[Video]\r\n"
            "xres=1280\r\n"
            "  YRes =  600  \r\n"
            "Name=\"quoted value\"\r\n"
            "Single='x'\r\n"
            "Half=\"open\r\n"
            "Empty=\r\n"
            "Depth=32\r\n"
            "NoEquals\r\n"
            "\r\n"
            "; about sound\r\n"
            "[ Sound ]\r\n"
            "Volume=-1\r\n"
            "Text=abc\r\n"
            "Plus=+5\r\n");
}

// A section reaches from its header to the next one, so the note before [B] goes with [A]. The
// line added afterwards ends in a bare newline, as the rest of the file does.
TEST_F(ProfileTest, NullKeyDeletesSectionAndLineEndsAreKept) {
  Put("[A]\nx=1\n; note\n[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(kxtest::FileText(ini), "[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileStringA("B", "z", "3", ini.c_str()));
  EXPECT_EQ(kxtest::FileText(ini), "[B]\ny=2\nz=3\n");
}

// Deleting what does not exist counts as success.
TEST_F(ProfileTest, DeletingFromMissingFileCreatesNothing) {
  EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, ini.c_str()));
  EXPECT_FALSE(fs::exists(ini));
}

TEST_F(ProfileTest, WriteFailuresLeaveFilesAlone) {
  const std::string noFolder = (root / "Missing" / "x.ini").string();
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", noFolder.c_str()));
  EXPECT_FALSE(fs::exists(root / "Missing"));

  Put("[A]\r\nx=1\r\n");
  // The folder stays writable, so a write that swapped in a new file would still go through; the
  // file's own read-only mode has to be respected.
  ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", ini.c_str()));
  EXPECT_EQ(kxtest::FileText(ini), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "x", "2", ini.c_str()));
  // Only what was asked for was touched: no temporary files left behind.
  int files = 0;
  // Folders add nothing to the count, so Sub is left out and the ini file is the only one
  // expected.
  for (const auto& e : fs::directory_iterator(root)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, FileNamesAreResolvedLikeEveryPath) {
  const std::string written = (root / "Sub" / "Config.ini").string();
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "XRes", "800", written.c_str()));
  // The same file under another spelling: a drive letter, backslashes and different case in both
  // folder and name.
  std::string other = kxp::ToWindowsPath((root / "SUB").string()) + "\\config.INI";
  EXPECT_EQ(GetPrivateProfileIntA("Video", "XRes", 0, other.c_str()), 800u);
  // Writing through the other spelling must reach the existing file; a second one named
  // "config.INI" beside it would split the settings.
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "YRes", "600", other.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Video", "YRes", 0, written.c_str()), 600u);
  EXPECT_FALSE(fs::exists(root / "Sub" / "config.INI"));
  // A bare name is relative to the current folder.
  fs::current_path(root / "Sub");
  EXPECT_EQ(GetPrivateProfileIntA("Video", "XRes", 0, "CONFIG.ini"), 800u);
}
