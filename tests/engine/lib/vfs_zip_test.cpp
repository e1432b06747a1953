// ZIP archives through the file layer, and the same members read from a
// plain folder, a library of the engine's own format and a ZIP archive.
#include <cstdio>
#include <cstring>
#include <string>

#include <kxp/byte_order.h>

#include "vfs_fixture.h"

namespace {

std::vector<Member> SampleZipMembers() {
  return {{"Config.txt", Pattern(1, 20)},
          {"Gfx/Hud/Back.bmp", Pattern(200000, 21)},
          {"Levels/level1.twl", Pattern(4097, 22)}};
}

// Offset of the first stored member's data in a ZIP written by MakeZip.
size_t FirstDataOffset(const Bytes& zip) {
  const size_t nameLength = zip[26] | zip[27] << 8, extraLength = zip[28] | zip[29] << 8;
  return 30 + nameLength + extraLength;
}

}  // namespace

using VfsZip = VfsTest;

TEST_F(VfsZip, SameMembersFromFolderNtkAndZipAreIdentical) {
  const auto members = SampleZipMembers();
  std::vector<Member> flat;  // the engine's own format keeps plain names
  for (const auto& m : members) {
    WriteBytes(Path("folder/" + m.name), m.data);
    flat.push_back({m.name.substr(m.name.rfind('/') + 1), m.data});
  }
  ASSERT_TRUE(MakeZip(Path("all.zip"), members));
  WriteBytes(Path("all.lib"), EncodeNtk(flat));

  for (size_t i = 0; i < members.size(); ++i) {
    const Bytes disk = ReadThroughLayer(Path("folder/" + members[i].name).c_str()).second;

    KXLIB_OpenLibrary(Path("all.zip").c_str());
    auto [zok, zip] = ReadThroughLayer(members[i].name.c_str());
    KXLIB_CloseLibrary();
    KXLIB_OpenLibrary(Path("all.lib").c_str());
    auto [nok, ntk] = ReadThroughLayer(flat[i].name.c_str());
    KXLIB_CloseLibrary();

    ASSERT_TRUE(zok && nok) << members[i].name;
    EXPECT_EQ(disk, members[i].data);
    EXPECT_EQ(zip, disk);
    EXPECT_EQ(ntk, disk);
  }
}

TEST_F(VfsZip, ZipMembersAreFoundWithoutRegardToCase) {
  const auto members = SampleZipMembers();
  ASSERT_TRUE(MakeZip(Path("Pack.ZIP"), members, /*compress=*/false));
  EXPECT_NE(KXLIB_OpenLibrary((dir_.string() + "\\pack.zip").c_str()), 0);
  EXPECT_EQ(KXLIB_Settings.CurrentLoader, 4);
  EXPECT_EQ(KXLIB_GetFileSize("GFX/HUD/BACK.BMP"), 200000);
  auto [ok, got] = ReadThroughLayer("gfx/hud/back.bmp");
  ASSERT_TRUE(ok);
  EXPECT_EQ(got, members[1].data);
  EXPECT_FALSE(ReadThroughLayer("back.bmp").first);  // folder parts belong to the name
  EXPECT_FALSE(ReadThroughLayer("absent").first);
  EXPECT_EQ(KXLIB_GetFileSize("absent"), 0);
}

TEST_F(VfsZip, ZipListsItsMembers) {
  const auto members = SampleZipMembers();
  ASSERT_TRUE(MakeZip(Path("a.zip"), members));
  KXLIB_OpenLibrary(Path("a.zip").c_str());
  ASSERT_EQ(KXLIB_GetNumFiles(), 3);
  char name[KXZIP_NAME_SIZE];
  for (int i = 0; i < 3; ++i) {
    KXLIB_GetFileName(i, name);
    EXPECT_EQ(name, members[i].name);
  }
  KXLIB_GetFileName(7, name);  // past the last: the last
  EXPECT_EQ(name, members[2].name);

  // A name longer than the buffer is cut and terminated.
  const std::string longName(300, 'L');
  ASSERT_TRUE(MakeZip(Path("long.zip"), {{longName, Pattern(3, 1)}}));
  KXLIB_OpenLibrary(Path("long.zip").c_str());
  memset(name, 'Q', sizeof(name));
  KXLIB_GetFileName(0, name);
  EXPECT_EQ(std::string(name), longName.substr(0, KXZIP_NAME_SIZE - 1));

  ASSERT_TRUE(MakeZip(Path("empty.zip"), {}));
  KXLIB_OpenLibrary(Path("empty.zip").c_str());
  EXPECT_EQ(KXLIB_GetNumFiles(), 0);
  strcpy(name, "junk");
  KXLIB_GetFileName(0, name);  // minizip does not open an empty archive: nothing written
  EXPECT_STREQ(name, "junk");

  KXLIB_CloseLibrary();
  EXPECT_EQ(KXZIP_GetNumFiles(), 0);
}

TEST_F(VfsZip, ZipEmptyMemberCannotBeOpened) {
  ASSERT_TRUE(MakeZip(Path("a.zip"), {{"empty.txt", {}}, {"one.txt", {'1'}}}));
  KXLIB_OpenLibrary(Path("a.zip").c_str());
  EXPECT_FALSE(ReadThroughLayer("empty.txt").first);
  EXPECT_EQ(ReadThroughLayer("one.txt").second, Bytes{'1'});
}

TEST_F(VfsZip, FailedZipOpenNeverServesThePreviousArchive) {
  ASSERT_TRUE(MakeZip(Path("first.zip"), {{"m.bin", Pattern(10, 1)}}));
  EXPECT_NE(KXLIB_OpenLibrary(Path("first.zip").c_str()), 0);
  ASSERT_TRUE(ReadThroughLayer("m.bin").first);

  EXPECT_EQ(KXLIB_OpenLibrary(Path("missing.zip").c_str()), 0);
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 1);
  EXPECT_FALSE(ReadThroughLayer("m.bin").first);
  EXPECT_EQ(KXLIB_GetNumFiles(), 0);

  // Paths that would have to be cut are refused the same way.
  EXPECT_NE(KXZIP_Open(Path("first.zip").c_str()), 0);
  const std::string longPath = dir_.string() + "/" + std::string(300, 'z') + ".zip";
  EXPECT_EQ(KXZIP_Open(longPath.c_str()), 0);
  EXPECT_EQ(KXZIP_GetFileSize("m.bin"), 0);
  EXPECT_EQ(KXZIP_Open(nullptr), 0);
}

TEST_F(VfsZip, CorruptOrTruncatedZipGivesFailuresOnly) {
  const Bytes data = Pattern(3000, 5);
  ASSERT_TRUE(MakeZip(Path("good.zip"), {{"a.bin", data}, {"b.bin", Pattern(100, 6)}}, false));
  const Bytes zip = ReadBytes(Path("good.zip"));

  // Not a ZIP at all: the file exists, so the open succeeds, and nothing is in it.
  WriteBytes(Path("junk.zip"), Pattern(5000, 7));
  EXPECT_NE(KXLIB_OpenLibrary(Path("junk.zip").c_str()), 0);
  EXPECT_EQ(KXLIB_GetNumFiles(), 0);
  EXPECT_FALSE(ReadThroughLayer("a.bin").first);

  // A damaged member fails its checksum instead of reading as good data.
  Bytes damaged = zip;
  damaged[FirstDataOffset(zip) + 1000] ^= 0x55;
  WriteBytes(Path("damaged.zip"), damaged);
  KXLIB_OpenLibrary(Path("damaged.zip").c_str());
  EXPECT_FALSE(ReadThroughLayer("a.bin").first);
  EXPECT_TRUE(ReadThroughLayer("b.bin").first);

  // Cut anywhere: each member reads whole and right, or not at all.
  for (size_t len = 0; len < zip.size(); len += 37) {
    WriteBytes(Path("cut.zip"), Bytes(zip.begin(), zip.begin() + (long)len));
    KXLIB_OpenLibrary(Path("cut.zip").c_str());
    KXLIB_GetNumFiles();
    char name[KXZIP_NAME_SIZE];
    KXLIB_GetFileName(1, name);
    auto [ok, got] = ReadThroughLayer("a.bin");
    if (ok) {
      EXPECT_EQ(got, data) << "length " << len;
    }
  }
  // A compressed member whose stream is cut short is a failed load.
  ASSERT_TRUE(MakeZip(Path("deflated.zip"), {{"a.bin", data}}));
  Bytes deflated = ReadBytes(Path("deflated.zip"));
  const size_t start = FirstDataOffset(deflated);
  const uint32_t packed = deflated[18] | deflated[19] << 8 | deflated[20] << 16;
  for (size_t i = start + packed / 2; i < start + packed; ++i) deflated[i] = 0;
  WriteBytes(Path("deflated.zip"), deflated);
  KXLIB_OpenLibrary(Path("deflated.zip").c_str());
  EXPECT_FALSE(ReadThroughLayer("a.bin").first);

  KXLIB_OpenLibrary(Path("good.zip").c_str());
  EXPECT_EQ(ReadThroughLayer("a.bin").second, data);
}

// A member whose declared size is more than its data can give is refused
// before its buffer is allocated (the allocations show in kx.log).
TEST_F(VfsZip, ZipMemberDeclaringMoreThanItsDataIsRefusedUnallocated) {
  struct Case {
    const char* what;
    bool compress;
    uint32_t declared;  // 0: the true size
    bool loads;
  } cases[] = {
      {"stored, true size", false, 0, true},
      {"stored, one byte more than stored", false, 301, false},
      {"deflated, true size", true, 0, true},
      {"deflated, past deflate's ratio", true, 50000000, false},
  };
  const Bytes data(300, 'x');
  DebugMemory = 1;
  KX_InitMemoryTracking();
  for (const Case& c : cases) {
    ASSERT_TRUE(MakeZip(Path("m.zip"), {{"m.bin", data}}, c.compress));
    Bytes zip = ReadBytes(Path("m.zip"));
    if (c.declared) {
      // The size is in the local header (offset 22) and the central one (24).
      for (size_t at = 0; at + 4 <= zip.size(); ++at) {
        const uint32_t sig = kxp::LE32(&zip[at]);
        const size_t field = sig == 0x04034b50u ? at + 22 : sig == 0x02014b50u ? at + 24 : 0;
        if (field) kxp::PutLE32(&zip[field], c.declared);
      }
    }
    WriteBytes(Path("m.zip"), zip);
    std::filesystem::remove(Path("kx.log"));
    ASSERT_NE(KXZIP_Open(Path("m.zip").c_str()), 0);
    auto* got = static_cast<uint8_t*>(KXZIP_LoadToMemory("m.bin"));
    EXPECT_EQ(got != nullptr, c.loads) << c.what;
    if (got) {
      EXPECT_EQ(Bytes(got, got + data.size()), data) << c.what;
    }
    KX_free(got);
    const Bytes log = ReadBytes(Path("kx.log"));
    if (c.declared) {
      EXPECT_EQ(std::string(log.begin(), log.end()).find("allocated " + std::to_string(c.declared)), std::string::npos)
          << c.what;
    }
  }
  KX_EndMemoryTracking();
  DebugMemory = 0;
}

// Names are folded as minizip folds them, ASCII letters only, and of names
// equal that way the first in the directory is the one found.
TEST_F(VfsZip, ZipFirstOfEqualNamesWinsAndOnlyAsciiLettersFold) {
  ASSERT_TRUE(MakeZip(Path("dup.zip"), {{"Same.bin", Pattern(10, 1)},
                                        {"SAME.BIN", Pattern(20, 2)},
                                        {"\xC4pfel.txt", Pattern(30, 3)}}));
  KXLIB_OpenLibrary(Path("dup.zip").c_str());
  EXPECT_EQ(KXLIB_GetNumFiles(), 3);
  EXPECT_EQ(ReadThroughLayer("same.BIN").second, Pattern(10, 1));
  EXPECT_EQ(KXLIB_GetFileSize("SAME.BIN"), 10);
  EXPECT_EQ(ReadThroughLayer("\xC4PFEL.TXT").second, Pattern(30, 3));
  EXPECT_FALSE(ReadThroughLayer("\xE4pfel.txt").first);
}

// Enough members that neither the directory nor the members fit one read
// ahead, asked for out of directory order; also with bytes before the
// archive, whose offsets then all move.
TEST_F(VfsZip, ManyMembersReadOutOfOrderGiveTheirBytes) {
  constexpr size_t kMembers = 400;
  std::vector<Member> members;
  for (size_t i = 0; i < kMembers; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Data/m%03zu.dat", i);
    members.push_back({name, Pattern((i * 997) % 20000 + 1, uint32_t(i))});
  }
  struct Case {
    bool compress;
    size_t prefix;
  };
  for (const Case c : {Case{true, 0}, Case{false, 0}, Case{true, 5000}, Case{false, 9000}}) {
    SCOPED_TRACE(testing::Message() << "compress " << c.compress << ", prefix " << c.prefix);
    ASSERT_TRUE(MakeZip(Path("many.zip"), members, c.compress));
    Bytes file = Pattern(c.prefix, 77);
    const Bytes zip = ReadBytes(Path("many.zip"));
    file.insert(file.end(), zip.begin(), zip.end());
    WriteBytes(Path("many.zip"), file);
    ASSERT_NE(KXLIB_OpenLibrary(Path("many.zip").c_str()), 0);
    for (size_t k = 0; k < kMembers; ++k) {
      const Member& m = members[(k * 263) % kMembers];
      auto [ok, data] = ReadThroughLayer(m.name.c_str());
      ASSERT_TRUE(ok) << m.name;
      ASSERT_EQ(data, m.data) << m.name;
    }
    KXLIB_CloseLibrary();
  }
}
