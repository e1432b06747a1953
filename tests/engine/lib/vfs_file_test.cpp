// The file layer over plain files: opening, the stdio-like reads, and the
// choice of loader by a library's extension.
#include <cstring>
#include <string>

#include "vfs_fixture.h"

namespace {

// Writes small files into the fixture's temporary folder, opens them through the file layer and
// checks the bytes, the read position and the end flag. With no library open, names go to the
// disk. The loader tests instead refill the global KXLIB_Settings table with fakes that report
// through g_fakeId, so they depend on the fixture starting the real loaders again for the next
// test. The last two tests open real ZIP archives to show what an open or refused library does to
// later lookups.
KXLIB_File* OpenBytes(const std::string& path, const std::string& content) {
  WriteBytes(path, Bytes(content.begin(), content.end()));
  return KXLIB_fopen(path.c_str());
}

}  // namespace

using VfsFile = VfsTest;

TEST_F(VfsFile, PlainFileIsReadWholeAndMissingFileGivesNull) {
  const Bytes data = Pattern(3000, 1);
  WriteBytes(Path("Sub/Data.bin"), data);
  auto [ok, got] = ReadThroughLayer(Path("Sub/Data.bin").c_str());
  ASSERT_TRUE(ok);
  EXPECT_EQ(got, data);

  // Backslashes and any letter case find the same file.
  const std::string windowsName = dir_.string() + "\\SUB\\data.BIN";
  auto [ok2, got2] = ReadThroughLayer(windowsName.c_str());
  ASSERT_TRUE(ok2);
  EXPECT_EQ(got2, data);

  // A missing file, a folder and a null name give the same null handle, so a caller needs only one
  // failure check.
  EXPECT_EQ(KXLIB_fopen(Path("missing.bin").c_str()), nullptr);
  EXPECT_EQ(KXLIB_fopen(dir_.string().c_str()), nullptr);  // a folder is no file
  EXPECT_EQ(KXLIB_fopen(nullptr), nullptr);
}

TEST_F(VfsFile, EmptyPlainFileOpensAtItsEnd) {
  KXLIB_File* f = OpenBytes(Path("empty.txt"), "");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size, 0);
  EXPECT_EQ(KXLIB_feof(f), 1);
  // The end reads as 0 and not as EOF, so only KXLIB_feof tells it from a zero byte in the file.
  EXPECT_EQ(KXLIB_fgetc(f), 0);
  // Filled beforehand, so the empty string below proves that fgets writes a terminator even when
  // there is nothing to read.
  char line[8] = "xxxxxxx";
  KXLIB_fgets(line, sizeof(line), f);
  EXPECT_STREQ(line, "");
  KXLIB_fclose(f);
  KXLIB_fclose(nullptr);
}

TEST_F(VfsFile, FreadCountsBytesAndStopsAtTheEnd) {
  KXLIB_File* f = OpenBytes(Path("f.bin"), std::string(30, 'x'));
  ASSERT_NE(f, nullptr);
  KXLIB_fseek(f, 5, SEEK_SET);
  char buf[64] = {};
  // The request is 4 x 10 = 40 bytes from position 5 of 30; stdio's fread would report 6 whole
  // items here.
  EXPECT_EQ(KXLIB_fread(buf, 4, 10, f), 25);  // 25 left: bytes, not items
  EXPECT_EQ(KXLIB_ftell(f), 30);
  // The handle holds a raw pointer beside its position, and both must name the same byte after a
  // read or a seek.
  EXPECT_EQ(f->ReadPointer, f->Buffer + 30);
  EXPECT_EQ(KXLIB_fread(buf, 4, 10, f), 0);
  KXLIB_fseek(f, 0, SEEK_SET);
  EXPECT_EQ(KXLIB_fread(buf, -1, 10, f), 0);
  // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits. Getting 30 also shows that the refused
  // read before it left the position at 0.
  EXPECT_EQ(KXLIB_fread(buf, 0x10000, 0x10000, f), 30);  // no overflow of size x count
  KXLIB_fclose(f);
}

TEST_F(VfsFile, FgetsSplitsLines) {
  struct Case {
    std::string content;
    int n;
    std::vector<std::string> lines;  // successive results
  };
  // Line ends are dropped, unlike stdio's fgets, so an empty result alone does not tell a blank
  // line from the end. n counts the terminator: with n = 4, "abcdef" comes back as "abc" and
  // "def".
  const Case cases[] = {
      {"ab\r\ncd", 80, {"ab", "cd", ""}},
      {"abcdef\n", 4, {"abc", "def", ""}},
      {"\r\r\rab\r\n", 80, {"ab", ""}},           // returns anywhere are dropped
      {std::string("a\0b\n", 4), 80, {"a", "b", ""}},  // a zero byte reads as the end
      {"xyz", 2, {"x", "y", "z", ""}},
  };
  int i = 0;
  for (const auto& c : cases) {
    // The index moves on here, so the failure messages below number the cases from 1.
    KXLIB_File* f = OpenBytes(Path("lines" + std::to_string(i++)), c.content);
    ASSERT_NE(f, nullptr);
    for (const auto& want : c.lines) {
      char line[80];
      // Without a terminator after the text, the leftover Qs would show up in the comparison.
      memset(line, 'Q', sizeof(line));
      KXLIB_fgets(line, c.n, f);
      EXPECT_EQ(std::string(line), want) << "case " << i;
    }
    EXPECT_EQ(KXLIB_feof(f), 1);
    KXLIB_fclose(f);
  }
}

TEST_F(VfsFile, FgetsWithNoRoomWritesOnlyTheTerminator) {
  KXLIB_File* f = OpenBytes(Path("l.txt"), "abc\n");
  ASSERT_NE(f, nullptr);
  char line[2] = {'Q', 'Q'};
  // A size of 1 has room for the terminator alone, and the position stays at 0 so that no
  // character is lost.
  KXLIB_fgets(line, 1, f);
  EXPECT_EQ(line[0], 0);
  EXPECT_EQ(line[1], 'Q');
  EXPECT_EQ(KXLIB_ftell(f), 0);
  KXLIB_fgets(line, 0, f);
  EXPECT_EQ(line[1], 'Q');
  KXLIB_fclose(f);
}

TEST_F(VfsFile, FseekClampsToTheFile) {
  KXLIB_File* f = OpenBytes(Path("s.bin"), "0123456789");
  ASSERT_NE(f, nullptr);
  KXLIB_fseek(f, 10, SEEK_END);
  EXPECT_EQ(KXLIB_ftell(f), 10);
  EXPECT_EQ(KXLIB_feof(f), 1);
  EXPECT_EQ(KXLIB_fgetc(f), 0);
  EXPECT_EQ(KXLIB_ftell(f), 10);

  // From the end, 10 - 3 = 7, and the read moves on to 8; then 8 - 2 = 6, and that read leaves the
  // position at 7.
  KXLIB_fseek(f, -3, SEEK_END);
  EXPECT_EQ(KXLIB_fgetc(f), '7');
  KXLIB_fseek(f, -2, SEEK_CUR);
  EXPECT_EQ(KXLIB_fgetc(f), '6');
  KXLIB_fseek(f, 4, 7);  // unknown origin: no move
  EXPECT_EQ(KXLIB_ftell(f), 7);
  KXLIB_fseek(f, -100, SEEK_CUR);  // before the start: clamped at 0
  EXPECT_EQ(KXLIB_ftell(f), 0);
  EXPECT_EQ(f->ReadPointer, f->Buffer);
  // The first seek clamps to 10, so the second has to add INT32_MAX to 10, which does not fit in
  // 32 bits and must still clamp.
  KXLIB_fseek(f, INT32_MAX, SEEK_CUR);
  KXLIB_fseek(f, INT32_MAX, SEEK_END);
  EXPECT_EQ(KXLIB_ftell(f), 10);
  EXPECT_EQ(f->ReadPointer, f->Buffer + 10);
  KXLIB_fclose(f);
}

// A loader that records which archive it was asked to open.
namespace {
std::vector<std::string> g_opened;
int g_fakeId;
// The loader table takes plain function pointers with no context argument, so each fake carries
// its identity as a template argument. The result 100 + Id lets a test see that KXLIB_OpenLibrary
// passes the loader's own value back.
template <int Id>
int32_t FakeOpen(const char* path) {
  g_fakeId = Id;
  g_opened.push_back(path);
  return 100 + Id;
}
void FakeClose() {}
int32_t FakeSize(const char*) { return 0; }
void* FakeLoad(const char*) { return nullptr; }
int32_t FakeCount() { return 0; }
void FakeName(int32_t, char* out) { out[0] = 0; }
template <int Id>
void RegisterFake(const char* ext) {
  KXLIB_RegisterLoadFunction(ext, FakeOpen<Id>, FakeSize, FakeLoad, FakeClose, FakeCount, FakeName);
}
}  // namespace

// The order matters because entry 0 also serves paths whose extension matches no loader.
TEST_F(VfsFile, StartUpRegistersTheFiveLoadersInOrder) {
  ASSERT_EQ(KXLIB_Settings.NumLoaders, 5);
  const char* exts[] = {".LIB", ".CHR", ".TWL", ".PBS", ".ZIP"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(KXLIB_Settings.Loaders[i].Extension, exts[i]);
  // Copied out first: the packed fields cannot be bound to references.
  const KXLIB_OpenLibraryProc open0 = KXLIB_Settings.Loaders[0].OpenLibrary;
  const KXLIB_LoadToMemoryProc load4 = KXLIB_Settings.Loaders[4].LoadToMemory;
  EXPECT_EQ(open0, &KXLIB_DefaultOpenLibrary);
  EXPECT_EQ(load4, &KXZIP_LoadToMemory);
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
  EXPECT_EQ(KX_GetLIB_Settings(), &KXLIB_Settings);
  // The extension takes four characters and a terminator, followed by six function pointers: 5 +
  // 48 = 53 bytes with 8-byte pointers, where padding would give 56.
  EXPECT_EQ(sizeof(KXLIB_Loader), 5 + 6 * sizeof(void*));  // packed entries
}

TEST_F(VfsFile, LoaderIsChosenByExtension) {
  // Lowering the count is enough to empty the table: the next registration lands in entry 0.
  KXLIB_Settings.NumLoaders = 0;
  RegisterFake<0>(".lib");  // stored upper-cased
  RegisterFake<1>(".CHR");
  RegisterFake<2>(".twl");
  RegisterFake<3>(".ZIP");
  EXPECT_STREQ(KXLIB_Settings.Loaders[0].Extension, ".LIB");
  // The whole extension has to match, so ".ZIPX" is not ".ZIP", and a dot in a folder name does
  // not count. Both fall back to loader 0.
  struct Case {
    const char* path;
    int loader;
  } cases[] = {
      {"Levels\\Level1.TwL", 2}, {"a.twl", 2},          {"C:\\x\\pack.zip", 3},
      {"noextension", 0},        {"dir.zip\\file", 0},  {"x.unknown", 0},
      {"x.ZIPX", 0},             {"Chars\\Hero.chr", 1}, {"", 0},
  };
  for (const auto& c : cases) {
    // No fake has the id -1, so an open that reaches no loader cannot pass on the previous case's
    // value.
    g_fakeId = -1;
    EXPECT_EQ(KXLIB_OpenLibrary(c.path), 100 + c.loader) << c.path;
    EXPECT_EQ(g_fakeId, c.loader) << c.path;
    EXPECT_EQ(KXLIB_Settings.CurrentLoader, c.loader) << c.path;
    EXPECT_STREQ(KXLIB_Settings.LibraryPath, c.path);
    EXPECT_EQ(KXLIB_Settings.LibraryOpen, 1);
  }
  // A later loader for the same extension replaces the earlier one.
  RegisterFake<4>(".zip");
  KXLIB_OpenLibrary("x.zip");
  EXPECT_EQ(g_fakeId, 4);
  KXLIB_CloseLibrary();
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
}

TEST_F(VfsFile, RegistrationStopsAtTheTableEndAndRefusesLongExtensions) {
  KXLIB_Settings.NumLoaders = 0;
  for (int i = 0; i < 63; ++i) RegisterFake<1>((".E" + std::to_string(i)).c_str());
  EXPECT_EQ(KXLIB_Settings.NumLoaders, 63);
  RegisterFake<2>(".NEW");  // lands in the 64th entry, never searched
  EXPECT_EQ(KXLIB_Settings.NumLoaders, 63);
  EXPECT_STREQ(KXLIB_Settings.Loaders[63].Extension, ".NEW");
  // Only entries below the count are searched, so "a.new" falls back to entry 0, which is a fake
  // with id 1; finding entry 63 would give 2.
  g_fakeId = -1;
  KXLIB_OpenLibrary("a.new");
  EXPECT_EQ(g_fakeId, 1);
  EXPECT_EQ(KXLIB_Settings.CurrentLoader, 0);

  // The count is lowered to make room. At 63 it would stay the same even for an accepted
  // registration, and the check would prove nothing.
  KXLIB_Settings.NumLoaders = 1;
  RegisterFake<3>(".ZIPPY");  // would be cut to ".ZIP" and take ZIP archives
  RegisterFake<3>(nullptr);
  EXPECT_EQ(KXLIB_Settings.NumLoaders, 1);
}

TEST_F(VfsFile, OverlongLibraryPathIsRefusedAndServesNothing) {
  const Bytes data = Pattern(100, 2);
  ASSERT_TRUE(MakeZip(Path("a.zip"), {{"m.bin", data}}));
  // A working archive is opened first, so that a refused open which left it in use would be
  // noticed.
  ASSERT_NE(KXLIB_OpenLibrary(Path("a.zip").c_str()), 0);
  ASSERT_TRUE(ReadThroughLayer("m.bin").first);

  const std::string longPath = Path(std::string(200, 'p') + ".zip");
  EXPECT_EQ(KXLIB_OpenLibrary(longPath.c_str()), 0);
  // The layer still counts as having a library open, so lookups do not fall back to the disk; with
  // an empty path they find nothing.
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 1);
  EXPECT_STREQ(KXLIB_Settings.LibraryPath, "");
  EXPECT_FALSE(ReadThroughLayer("m.bin").first);
}

TEST_F(VfsFile, OpenLibraryHidesDiskFilesAndOpenedFilesOutliveIt) {
  const Bytes data = Pattern(500, 3);
  WriteBytes(Path("disk.bin"), data);
  ASSERT_TRUE(MakeZip(Path("a.zip"), {{"m.bin", data}}));
  KXLIB_OpenLibrary(Path("a.zip").c_str());
  EXPECT_EQ(KXLIB_fopen(Path("disk.bin").c_str()), nullptr);
  EXPECT_EQ(KXLIB_fopen("disk.bin"), nullptr);
  KXLIB_File* f = KXLIB_fopen("m.bin");
  ASSERT_NE(f, nullptr);
  KXLIB_CloseLibrary();
  // The opened file has its own bytes, which stay valid until KXLIB_fclose, whatever happens to
  // the library.
  EXPECT_EQ(Bytes(f->Buffer, f->Buffer + f->Size), data);
  KXLIB_fclose(f);
  EXPECT_TRUE(ReadThroughLayer("disk.bin").first);
}
