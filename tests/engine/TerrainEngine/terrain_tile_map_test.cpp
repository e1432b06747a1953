// Tile map files read back as plain files and as members of the engine's own
// libraries, and the broken maps that end the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../lib/vfs_fixture.h"
#include "KX_TerrainInternal.h"
#include "levelmake/TileMap.h"

namespace {

// A map file: header word, two dimensions, then the entries given (which
// need not match the dimensions).
Bytes MapBytes(uint16_t header, int16_t first, int16_t second, const std::vector<int16_t>& entries) {
  return levelmake::TileMapBytes(header, first, second, entries);
}

const std::vector<int16_t> kEntries = {0, 1, -1, 7, 32767, -32768};

class TerrainTileMapTest : public VfsTest {};

TEST_F(TerrainTileMapTest, ReadsPlainFileAndOlderLibraryMember) {
  WriteBytes(dir_ / "map1.wmp", MapBytes(0x230F, 2, 3, kEntries));
  int32_t count = 0;
  int16_t* map = KX_ReadTileMapCounted("map1.wmp", &count);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(std::vector<int16_t>(map, map + 6), kEntries);
  KX_free(map);

  // Trailing bytes after the entries are not looked at; the member is found
  // whatever the case of the name asked for.
  Bytes member = MapBytes(0x230F, 3, 2, kEntries);
  member.push_back(0x55);
  WriteBytes(dir_ / "level.twl", EncodeNtk({{"other.bin", Pattern(40, 1)}, {"MAP1.WMP", member}}));
  ASSERT_EQ(KXLIB_OpenLibrary(Path("level.twl").c_str()), 1);
  map = ReadTileMap("map1.wmp");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(std::vector<int16_t>(map, map + 6), kEntries);
  KX_free(map);
  EXPECT_EQ(ReadTileMap("missing.wmp"), nullptr);
}

TEST_F(TerrainTileMapTest, NotFoundInZipLibraryOrWhenMissing) {
  EXPECT_EQ(ReadTileMap("nothing.wmp"), nullptr);
  EXPECT_EQ(ReadTileMap(nullptr), nullptr);
  ASSERT_TRUE(MakeZip(Path("level.zip"), {{"map1.wmp", MapBytes(0x230F, 1, 1, {4})}}));
  ASSERT_EQ(KXLIB_OpenLibrary(Path("level.zip").c_str()), 1);
  EXPECT_EQ(ReadTileMap("map1.wmp"), nullptr);
}

struct BadMap {
  const char* what;
  Bytes bytes;
  const char* stdoutPattern;  // what the process prints before it ends
  bool inLibrary;
};

// Every broken map ends the process with code 1; stdout is sent to stderr
// inside the dying statement so that its lines can be matched.
TEST_F(TerrainTileMapTest, BrokenMapsEndTheProcess) {
  // A fresh child: the forked one would inherit other tests' threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const kOld =
      "Invalid map header: 8974\nThis is an earlier NTK map file \\(not 5.0\\)\\. Please use the map tool "
      "to\nconvert it to 5.0 format\\.\n";
  const Bytes shortEntries = MapBytes(0x230F, 2, 2, {1, 2, 3});
  const std::vector<BadMap> cases = {
      {"empty", {}, "^$", false},
      {"shorter than the header", {0x0F}, "^$", false},
      {"header only", {0x0F, 0x23, 2, 0}, "^$", false},
      {"earlier version", MapBytes(0x230E, 1, 1, {0}), kOld, false},
      {"earliest old version", MapBytes(0x230C, 1, 1, {0}), "earlier NTK map file", false},
      {"not a map", MapBytes(0x230B, 1, 1, {0}), "^Invalid map header: 8971\n$", false},
      {"above the version", MapBytes(0xFFFF, 1, 1, {0}), "^Invalid map header: 65535\n$", false},
      {"product of 0", MapBytes(0x230F, 0, 5, {}), "^$", false},
      {"short entries", shortEntries, "^$", false},
      {"negative dimensions", MapBytes(0x230F, -2, -2, {1, 2, 3, 4}), "^$", false},
      {"one negative dimension", MapBytes(0x230F, -2, 2, {1, 2, 3, 4}), "^$", false},
      {"member shorter than its entries", shortEntries, "^$", true},
  };
  for (const BadMap& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inLibrary) {
      // The library's next member follows at once: the entries would run
      // into it without the member's size.
      WriteBytes(dir_ / "bad.twl", EncodeNtk({{"map1.wmp", c.bytes}, {"next.bin", Pattern(64, 2)}}));
      ASSERT_EQ(KXLIB_OpenLibrary(Path("bad.twl").c_str()), 1);
    } else {
      WriteBytes(dir_ / "map1.wmp", c.bytes);
    }
    EXPECT_EXIT(
        {
          fflush(stdout);
          dup2(2, 1);
          ReadTileMap("map1.wmp");
          _exit(3);
        },
        ::testing::ExitedWithCode(1), c.stdoutPattern);
  }
}

// With the exit hook returning, a broken map gives null and leaks nothing.
TEST_F(TerrainTileMapTest, ReturningExitHookGivesNull) {
  static int exits = 0;
  exits = 0;
  KX_SetTileMapExit([](int32_t code) { exits += code; });
  const std::vector<Bytes> broken = {{}, MapBytes(0x230E, 1, 1, {0}), MapBytes(0x230F, 4, 4, {1})};
  testing::internal::CaptureStdout();
  for (const Bytes& b : broken) {
    WriteBytes(dir_ / "map1.wmp", b);
    EXPECT_EQ(ReadTileMap("map1.wmp"), nullptr);
  }
  testing::internal::GetCapturedStdout();
  KX_SetTileMapExit(nullptr);
  EXPECT_EQ(exits, 3);
}

}  // namespace
