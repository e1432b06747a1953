// Libraries of the engine's own format: reading through the file layer, the
// lower-level operations the world's readers use, and damaged libraries.
#include <cstring>
#include <string>

#include <kxp/byte_order.h>

#include "KX_NTKInternal.h"
#include "vfs_fixture.h"

namespace {

// Encodes small libraries in memory, sometimes damages chosen bytes, writes them to disk and reads
// them back, mostly through the file layer. One test instead drives the lower-level calls, which
// pass their results through globals such as libfile, memberfound, memberoffset and membersize, so
// the order of those calls matters. The sample members have 4000, 1 and 70000 bytes and names in
// mixed case, to cover sizes and case folding together. Failures are checked through the list that
// Fatals() returns, which grows within a test unless it is cleared.
std::vector<Member> SampleMembers() {
  return {{"terrain.lvl", Pattern(4000, 10)},
          {"Map1.WMP", Pattern(1, 11)},
          {"Textures\\Grass.bmp", Pattern(70000, 12)}};
}

// Offsets of record i's size field and name field in an encoded library.
size_t RecordOffset(const Bytes& lib, int index) {
  // The library's first byte tells the record form, and with it the fixed record size.
  const size_t rs = lib[0] == NTK_LONG_FORM ? NTK_LONG_RECORD_SIZE : NTK_SHORT_RECORD_SIZE;
  size_t p = NTK_HEADER_SIZE;
  for (int i = 0; i < index; ++i) {
    // The size is the last four bytes of a record and the member's data follows directly, so a
    // 4000-byte member puts the next record at p + rs + 4000. This walk needs the sizes of the
    // earlier records to be intact.
    const uint32_t size = kxp::LE32(&lib[p + rs - 4]);
    p += rs + size;
  }
  // This is the start of the record, where the name's length byte lies; the size field is at rs -
  // 4 from here.
  return p;
}

}  // namespace

using VfsNtk = VfsTest;

TEST_F(VfsNtk, NtkMembersReadBackInBothRecordForms) {
  struct Case {
    int32_t form;
    const char* file;
    int32_t seed;
  } cases[] = {{NTK_LONG_FORM, "level.twl", NTK_DEFAULT_SEED},
               {0, "chars.CHR", -123456789},
               {1, "pack.pbs", INT32_MAX}};
  std::vector<Member> members = SampleMembers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The folder part makes the name 18 characters long, too many for the short record form, so
    // those cases use a plain name.
    members[2].name = c.form == NTK_LONG_FORM ? "Textures\\Grass.bmp" : "GRASS.BMP";
    WriteBytes(Path(c.file), EncodeNtk(members, c.form, c.seed));
    EXPECT_EQ(KXLIB_OpenLibrary(Path(c.file).c_str()), 1);
    ASSERT_EQ(KXLIB_GetNumFiles(), 3);
    for (int i = 0; i < 3; ++i) {
      std::string upper = members[i].name;
      for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
      char name[NTK_NAME_SIZE];
      KXLIB_GetFileName(i, name);
      // Names are listed in upper case, whatever case they were given in, and in the order they
      // were written.
      EXPECT_EQ(name, upper);
      EXPECT_EQ(KXLIB_GetFileSize(members[i].name.c_str()), (int32_t)members[i].data.size());
      auto [ok, got] = ReadThroughLayer(members[i].name.c_str());
      ASSERT_TRUE(ok) << members[i].name;
      EXPECT_EQ(got, members[i].data);
    }
    // Looked up without regard to case.
    EXPECT_TRUE(ReadThroughLayer("MAP1.wmp").first);
    EXPECT_FALSE(ReadThroughLayer("absent.bin").first);
    EXPECT_EQ(KXLIB_GetFileSize("absent.bin"), 0);
    KXLIB_CloseLibrary();
    // Closing has to clear both globals, so that nothing still points at the closed library.
    EXPECT_EQ(libpath, nullptr);
    EXPECT_EQ(libdirectory, nullptr);
  }
  // Asking for an absent member of an open library is an ordinary miss and reports nothing.
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(VfsNtk, NtkNamesAreStoredScrambledWithTheFixedGenerator) {
  // These values are part of the format: every library written depends on them.
  int32_t state = NTK_DEFAULT_SEED;
  int32_t first[6];
  // Each step updates the state in place, so the values depend on the seed and on how many steps
  // came before.
  for (auto& v : first) v = NTK_ScrambleStep(&state);
  const int32_t expected[6] = {17, 5, 25, 7, 9, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first[i], expected[i]) << i;
  state = -7;
  EXPECT_LE(NTK_ScrambleStep(&state), 0);  // a negative state keeps its sign

  const Bytes lib = EncodeNtk({{"terrain.lvl", Pattern(10, 1)}});
  const std::string raw(lib.begin(), lib.end());
  // Names read back in upper case, so that is the spelling to look for in the raw bytes.
  EXPECT_EQ(raw.find("TERRAIN"), std::string::npos);
  // The length byte at the start of the record is not scrambled: "terrain.lvl" has 11 characters.
  EXPECT_EQ(lib[NTK_HEADER_SIZE], 11);
}

TEST_F(VfsNtk, NtkFirstOfTwoEqualNamesWins) {
  const Bytes a = Pattern(10, 1), b = Pattern(20, 2);
  WriteBytes(Path("dup.lib"), EncodeNtk({{"same.bin", a}, {"SAME.BIN", b}}));
  KXLIB_OpenLibrary(Path("dup.lib").c_str());
  // Both records are kept and counted; only the lookup prefers the first. The sizes 10 and 20 make
  // a wrong choice plain.
  EXPECT_EQ(KXLIB_GetNumFiles(), 2);
  EXPECT_EQ(ReadThroughLayer("Same.Bin").second, a);
}

TEST_F(VfsNtk, NtkEmptyLibraryHasNoMembers) {
  WriteBytes(Path("empty.lib"), EncodeNtk({}));
  EXPECT_EQ(KXLIB_OpenLibrary(Path("empty.lib").c_str()), 1);
  EXPECT_EQ(KXLIB_GetNumFiles(), 0);
  EXPECT_FALSE(ReadThroughLayer("any").first);
  // Filled beforehand, so the empty result proves that the buffer was written.
  char name[NTK_NAME_SIZE] = "junk";
  KXLIB_GetFileName(0, name);  // past the end: an empty name
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(VfsNtk, NtkLowerLevelOperationsServeDirectReaders) {
  const auto members = SampleMembers();
  WriteBytes(Path("level.twl"), EncodeNtk(members));
  ASSERT_EQ(KXLIB_DefaultOpenLibrary(Path("level.twl").c_str()), 1);
  ASSERT_NE(libpath, nullptr);

  // As the level readers do: open the library themselves, read the header,
  // find the member and read it straight from the file.
  libfile = fopen(libpath, "rb");
  ASSERT_NE(libfile, nullptr);
  // The header is read from the global libfile, so the file has to be open before this call.
  readheader();
  EXPECT_EQ(NTK_ScramblerSeed, NTK_DEFAULT_SEED);
  EXPECT_EQ(strlen(NTK_ProtectedField), 15u);
  findfile("map1.wmp");
  ASSERT_EQ(memberfound, 1);
  EXPECT_EQ(CheckLibraryHeaderField("x"), 1);
  Bytes got(membersize);
  // The member's offset counts from the start of the library file, not from the end of its header
  // or record.
  fseek(libfile, (long)memberoffset, SEEK_SET);
  ASSERT_EQ(fread(got.data(), 1, got.size(), libfile), got.size());
  EXPECT_EQ(got, members[1].data);
  fclose(libfile);
  // The global would otherwise keep pointing at a closed stream.
  libfile = nullptr;

  findfile("absent");
  EXPECT_EQ(memberfound, 0);
  EXPECT_EQ(memberoffset, 0u);
  EXPECT_EQ(membersize, 0u);
  findfile("terrain.lvl");
  // The size stays at 4000 from the lookup before, whereas a real miss sets it to 0. Callers must
  // therefore test memberfound and not the size.
  findfile(nullptr);  // clears the flag only
  EXPECT_EQ(memberfound, 0);
  EXPECT_EQ(membersize, 4000u);
  findfile(std::string(300, 'A').c_str());
  EXPECT_EQ(memberfound, 0);
}

TEST_F(VfsNtk, NtkMissingLibraryIsFatalAndServesNothing) {
  WriteBytes(Path("good.lib"), EncodeNtk({{"a.bin", Pattern(5, 1)}}));
  KXLIB_OpenLibrary(Path("good.lib").c_str());
  ASSERT_TRUE(ReadThroughLayer("a.bin").first);

  EXPECT_EQ(KXLIB_OpenLibrary(Path("gone.lib").c_str()), 0);
  ASSERT_EQ(Fatals().size(), 1u);
  // This message ends in a space and the one from a member load does not, which tells the two
  // places of failure apart.
  EXPECT_EQ(Fatals()[0].message, "Cannot find library file: ");
  EXPECT_EQ(Fatals()[0].title, Path("gone.lib"));
  // The library still counts as open after the failure, so the next read goes to the missing
  // library and raises a second fatal error.
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 1);
  EXPECT_FALSE(ReadThroughLayer("a.bin").first);
  ASSERT_EQ(Fatals().size(), 2u);
  EXPECT_EQ(Fatals()[1].message, "Cannot find library file:");

  // Removed after opening: the member load reports it.
  KXLIB_OpenLibrary(Path("good.lib").c_str());
  std::filesystem::remove(Path("good.lib"));
  EXPECT_FALSE(ReadThroughLayer("a.bin").first);
  EXPECT_EQ(Fatals().back().message, "Cannot find library file:");
}

TEST_F(VfsNtk, NtkMemberThatCannotBeReadWholeIsFatal) {
  // A member of size 0, and a member whose size runs far past the file.
  Bytes lib = EncodeNtk({{"zero.bin", {}}, {"ok.bin", Pattern(50, 3)}, {"huge.bin", Pattern(8, 4)}});
  // The damaged record comes last, so its false size cannot mislead the walk to the records before
  // it.
  const size_t huge = RecordOffset(lib, 2) + NTK_LONG_RECORD_SIZE - 4;
  lib[huge] = lib[huge + 1] = lib[huge + 2] = lib[huge + 3] = 0xFF;
  WriteBytes(Path("bad.lib"), lib);
  KXLIB_OpenLibrary(Path("bad.lib").c_str());
  EXPECT_EQ(KXLIB_GetNumFiles(), 3);
  for (const char* name : {"zero.bin", "huge.bin"}) {
    // Cleared for each name, so that the count of 1 below belongs to this read alone.
    Fatals().clear();
    // A member of size 0 counts as a failed read, although an empty plain file can be opened.
    EXPECT_FALSE(ReadThroughLayer(name).first) << name;
    ASSERT_EQ(Fatals().size(), 1u) << name;
    EXPECT_EQ(Fatals()[0].message, "Read Failed (lib2buf)");
    EXPECT_EQ(Fatals()[0].title, name);
  }
  EXPECT_EQ(ReadThroughLayer("ok.bin").second, Pattern(50, 3));
}

TEST_F(VfsNtk, NtkOverlongNamesAreRefusedRecordByRecord) {
  for (int32_t form : {NTK_LONG_FORM, 0}) {
    SCOPED_TRACE(form);
    Bytes lib = EncodeNtk({{"first.bin", Pattern(30, 1)},
                           {"evil.bin", Pattern(40, 2)},
                           {"neg.bin", Pattern(3, 4)},
                           {"last.bin", Pattern(20, 3)}},
                          form);
    const int nameMax = form == NTK_LONG_FORM ? NTK_LONG_NAME_MAX : NTK_SHORT_NAME_MAX;
    // Only the length byte changes. Records have a fixed size and the data sizes stay intact, so
    // the members behind this one can still be reached.
    lib[RecordOffset(lib, 1)] = (uint8_t)(nameMax + 1);
    lib[RecordOffset(lib, 2)] = 0x80;  // -128: an empty name
    WriteBytes(Path("evil.lib"), lib);
    KXLIB_OpenLibrary(Path("evil.lib").c_str());
    // Refused records still count, so the other members keep their indexes.
    ASSERT_EQ(KXLIB_GetNumFiles(), 3);
    char name[NTK_NAME_SIZE];
    KXLIB_GetFileName(1, name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(ReadThroughLayer("evil.bin").first);
    EXPECT_EQ(ReadThroughLayer("last.bin").second, Pattern(20, 3));
    KXLIB_CloseLibrary();
  }
}

TEST_F(VfsNtk, NtkTruncatedLibraryNeverReadsPastItsEnd) {
  const auto members = SampleMembers();
  const Bytes lib = EncodeNtk({members[0], members[1]});
  // Cuts fall on each length up to 200 and then on every 97th byte, to keep the run short.
  for (size_t len = 0; len <= lib.size(); len += (len < 200 ? 1 : 97)) {
    WriteBytes(Path("cut.lib"), Bytes(lib.begin(), lib.begin() + (long)len));
    KXLIB_OpenLibrary(Path("cut.lib").c_str());
    const int32_t n = KXLIB_GetNumFiles();
    EXPECT_LE(n, 2);
    for (const auto& m : members) {
      auto [ok, got] = ReadThroughLayer(m.name.c_str());
      // A member that lies wholly before the cut may still load, so the rule is the right bytes or
      // none.
      if (ok) {
        EXPECT_EQ(got, m.data) << "length " << len;
      }
    }
    KXLIB_CloseLibrary();
  }
  // The steps of 97 can jump over the full length, so the uncut library is checked separately.
  WriteBytes(Path("cut.lib"), lib);
  KXLIB_OpenLibrary(Path("cut.lib").c_str());
  EXPECT_EQ(ReadThroughLayer("terrain.lvl").second, members[0].data);
}

TEST_F(VfsNtk, NtkWriterRefusesNamesThatDoNotFit) {
  Bytes out = {1, 2, 3};
  const uint8_t byte = 0;
  const std::string longest(NTK_LONG_NAME_MAX, 'n');
  const std::string tooLong(NTK_LONG_NAME_MAX + 1, 'n');
  NTK_WriteMember ok[] = {{longest.c_str(), &byte, 1}};
  NTK_WriteMember bad[] = {{tooLong.c_str(), &byte, 1}};
  NTK_WriteMember shortBad[] = {{"fifteen_chars__", &byte, 1}};
  NTK_WriteMember empty[] = {{"", &byte, 1}};
  EXPECT_TRUE(NTK_EncodeLibrary(out, NTK_LONG_FORM, 1, ok, 1));
  // Taken after a successful encoding, so the comparison below shows that the refused calls leave
  // the output untouched.
  Bytes before = out;
  EXPECT_FALSE(NTK_EncodeLibrary(out, NTK_LONG_FORM, 1, bad, 1));
  EXPECT_FALSE(NTK_EncodeLibrary(out, 0, 1, shortBad, 1));
  EXPECT_FALSE(NTK_EncodeLibrary(out, 0, 1, empty, 1));
  EXPECT_EQ(out, before);
  // With no members to write, no name can be the reason for the refusal; the missing folder is.
  EXPECT_FALSE(NTK_WriteLibrary(Path("no/such/folder/x.lib").c_str(), 0, 1, ok, 0));

  // The longest name still reads back.
  ASSERT_TRUE(NTK_WriteLibrary(Path("long.lib").c_str(), NTK_LONG_FORM, 5, ok, 1));
  KXLIB_OpenLibrary(Path("long.lib").c_str());
  EXPECT_TRUE(ReadThroughLayer(longest.c_str()).first);
}
