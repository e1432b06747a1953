// The texture table without a device: records, growth, look-up, deletion,
// image kinds, the texture path, failed loads, fitting sizes and the cache
// fields.

#include "KX_TextureInternal.h"
#include <kxp/byte_order.h>

#include "file_text.h"
#include "texture_fixture.h"

namespace {

using TextureTable = TextureTest;

TEST_F(TextureTable, RecordsAreReusedFirstFreeAndTheTableGrowsByAHundred) {
  KX_AllocTextures(3);
  ASSERT_EQ(KX_Globals.NumTextures, 3);
  KX_SetTextureStage(2);
  KX_SetTextureFormat(4);
  EXPECT_EQ(KX_AddTexture("a", nullptr), 0);
  EXPECT_EQ(KX_AddTexture32("b", nullptr, 0, 0), 1);
  EXPECT_EQ(KX_AddTexture("c", nullptr), 2);
  EXPECT_EQ(Tex(1).Stage, 2);
  EXPECT_EQ(Tex(1).Format, 4);
  EXPECT_EQ(Tex(0).Width, 0);
  EXPECT_EQ(Tex(0).DeviceTexture, nullptr);

  // Full: the table grows by 100 and the first new record is taken.
  EXPECT_EQ(KX_AddTexture("d", nullptr), 3);
  EXPECT_EQ(KX_Globals.NumTextures, 103);
  EXPECT_STREQ(Tex(0).Name, "a");

  // A deleted index is handed out again.
  EXPECT_EQ(KX_DeleteTexture("B"), KX_TEXTURE_DELETED);
  EXPECT_EQ(Tex(1).Name, nullptr);
  EXPECT_EQ(KX_FindTexture("b"), KX_TEXTURE_NOT_FOUND);
  EXPECT_EQ(KX_AddTexture("e", nullptr), 1);
  EXPECT_EQ(KX_DeleteTexture("absent"), KX_TEXTURE_NOT_FOUND);
  EXPECT_EQ(KX_DeleteTextureByIndex(2), KX_TEXTURE_DELETED);
  EXPECT_EQ(KX_DeleteTextureByIndex(-1), KX_TEXTURE_NOT_FOUND);
  EXPECT_EQ(KX_DeleteTextureByIndex(1000), KX_TEXTURE_NOT_FOUND);

  // Names match without regard to case; the first match wins.
  EXPECT_EQ(KX_FindTexture("D"), 3);
  EXPECT_EQ(KX_FindTexture(nullptr), KX_TEXTURE_NOT_FOUND);
  KX_AllocTextures(2);  // deletes everything first
  EXPECT_EQ(KX_FindTexture("d"), KX_TEXTURE_NOT_FOUND);
  KX_DeleteAllTextures();
  EXPECT_EQ(KX_Globals.Textures, nullptr);
  EXPECT_EQ(KX_Globals.NumTextures, 0);
  EXPECT_EQ(KX_FindTexture("d"), KX_TEXTURE_NOT_FOUND);
  // Adding without a table makes one.
  EXPECT_EQ(KX_AddTexture("f", nullptr), 0);
}

TEST_F(TextureTable, ImageKindsByExtension) {
  const std::pair<const char*, int32_t> cases[] = {
      {"a.pcx", 1},        {"A.PCX", 1},      {"x.blk", 3},         {"x.pak", 4},
      {"x.lbm", 5},        {"x.Iff", 5},      {"x.bmp", 6},         {"x.3df", 7},
      {"x.jpg", 8},        {"x.jpeg", 0},     {"x.tga", 9},         {"x.dds", 10},
      {"x.png", 11},       {"noext", 2},      {"dir.v2\\file", 2},  {"dir/x.png.gif", 0},
      {"x.", 0},           {"C:\\t\\y.BMP", 6}, {"x.averylongextension", 0}};
  for (const auto& [path, kind] : cases) EXPECT_EQ(KX_GetImageType(path), kind) << path;
}

TEST_F(TextureTable, FailedLoadsGiveNotFoundOrTheFatalError) {
  KX_AllocTextures(4);
  WriteFile("odd.blk", Bytes(100, 1));
  WriteFile("broken.png", Bytes(10, 0));
  for (const char* name : {"absent.png", "odd.blk", "broken.png", "noext", "absent.dds", "x.gif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KX_LoadTexture(name), KX_TEXTURE_NOT_FOUND);
    EXPECT_EQ(KX_FindTexture(name), KX_TEXTURE_NOT_FOUND);
  }
  EXPECT_EQ(KX_LoadTexture(nullptr), KX_TEXTURE_NOT_FOUND);
  EXPECT_TRUE(Fatals().empty());

  // With the fatal switch on, a handler that returns leaves the name
  // registered without an image, except for DDS.
  KX_Settings.FatalMissingTexture = 1;
  KX_SetTexturePath("Tex\\");
  const int32_t png = KX_LoadTexture("absent.png");
  EXPECT_GE(png, 0);
  EXPECT_EQ(KX_LoadTexture("ABSENT.png"), png);
  const int32_t pcx = KX_LoadTexture("absent.pcx");
  EXPECT_GE(pcx, 0);
  EXPECT_NE(pcx, png);
  EXPECT_EQ(Tex(pcx).Width, 0);
  EXPECT_EQ(KX_LoadTexture("absent.dds"), KX_TEXTURE_NOT_FOUND);
  ASSERT_EQ(Fatals().size(), 3u);  // the second load of the PNG was found
  EXPECT_EQ(Fatals()[0].message, "Cannot open texture");
  EXPECT_EQ(Fatals()[0].title, "Tex\\absent.png");
  EXPECT_EQ(Fatals()[2].title, "Tex\\absent.dds");
}

TEST_F(TextureTable, PathIsPutDirectlyBeforeTheNameAndLongPathsFailCleanly) {
  KX_AllocTextures(4);
  KX_SetDebugFile("debug.txt", 0);
  // Which file is opened shows in the debug messages.
  KX_SetTexturePath("Gfx\\");
  KX_LoadTexture("wall.tga");
  KX_SetTexturePath("Gfx");
  KX_LoadTexture("other.tga");
  const std::string debug = kxtest::FileText("debug.txt");
  EXPECT_NE(debug.find("Loading TGA (Gfx\\wall.tga)"), std::string::npos) << debug;
  EXPECT_NE(debug.find("Loading TGA (Gfxother.tga)"), std::string::npos) << debug;

  // A path and name longer than 255 characters is a file that cannot be
  // opened, never a longer path.
  KX_SetTexturePath(std::string(250, 'p').c_str());
  EXPECT_EQ(KX_LoadTexture("name.png"), KX_TEXTURE_NOT_FOUND);
  KX_SetTexturePath("again\\");
  KX_SetTexturePath(KX_Globals.TexturePath);  // its own text
  EXPECT_STREQ(KX_Globals.TexturePath, "again\\");
  KX_SetTexturePath(nullptr);
  EXPECT_EQ(KX_Globals.TexturePath, nullptr);
  EXPECT_EQ(KX_LoadTexture((std::string(300, 'n') + ".png").c_str()), KX_TEXTURE_NOT_FOUND);
}

TEST_F(TextureTable, FittingSizesToTheDevice) {
  struct Case {
    int32_t w, h;
    bool pow2, square;
    int32_t mip, limit;
    int32_t ew, eh;
  } cases[] = {
      {100, 60, true, false, 1, 2048, 128, 64},   {100, 60, false, false, 1, 2048, 100, 60},
      {100, 60, true, true, 1, 2048, 128, 128},   {100, 60, false, false, -1, 2048, 128, 64},
      {5, 5, true, false, 1, 2048, 8, 8},         {4000, 16, true, false, 1, 2048, 2048, 16},
      {4000, 16, false, false, 1, 2048, 2048, 16}, {64, 64, true, false, 1, 2048, 64, 64},
      {1, 1, true, false, 1, 256, 8, 8},          {600, 10, true, false, 1, 1000, 1000, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pow2 " << c.pow2 << " square " << c.square
                                    << " mip " << c.mip << " limit " << c.limit);
    KX_Settings.Pow2TexturesOnly = c.pow2;
    KX_Settings.SquareTexturesOnly = c.square;
    KX_Settings.MipMapLevels = c.mip;
    int32_t w = c.w, h = c.h;
    KX_FitTextureSize(&w, &h, c.limit, c.limit);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
  // A 32-bit picture is not fitted at all while a limit is 0.
  KX_Settings.Pow2TexturesOnly = 1;
  KX_Settings.MaxTextureWidth = 0;
  auto* pixels = (uint8_t*)KX_malloc(3 * 5 * 4);
  int32_t w = 3, h = 5;
  EXPECT_EQ(KX_FitTextureBuffer32(pixels, &w, &h), pixels);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 5);
  // Otherwise it is resampled nearest-neighbour into a new buffer.
  KX_Settings.MaxTextureWidth = 2048;
  for (int i = 0; i < 15; ++i) kxp::PutLE32(pixels + i * 4, (uint32_t)i);
  uint8_t* fitted = KX_FitTextureBuffer32(pixels, &w, &h);
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(kxp::LE32(fitted), 0u);
  EXPECT_EQ(kxp::LE32(fitted + (7 * 8 + 7) * 4), 14u);  // the last source texel
  KX_free(fitted);
}

TEST_F(TextureTable, CacheFields) {
  KX_AllocTextures(5);
  for (const char* n : {"a", "b", "c", "d", "e"}) KX_AddTexture(n, nullptr);
  EXPECT_EQ(KX_FindLastTexture(), -1);
  EXPECT_EQ(KX_FindLRUTexture(), -1);
  KX_Settings.TextureMemoryLimit = 1000;
  EXPECT_EQ(KX_FindNextTextureAddress(0), 1000);
  const int32_t address[5] = {300, 100, 100, 700, 2000};
  const int32_t frame[5] = {9, 4, 4, 7, 1};
  for (int i = 0; i < 5; ++i) {
    Tex(i).Resident = 1;
    Tex(i).CacheAddress = address[i];
    Tex(i).LastUsedFrame = frame[i];
  }
  Tex(4).Resident = 0;
  EXPECT_EQ(KX_FindNextTextureAddress(0), 100);
  EXPECT_EQ(KX_FindNextTextureAddress(101), 300);
  EXPECT_EQ(KX_FindNextTextureAddress(701), 1000);
  EXPECT_EQ(KX_FindLastTexture(), 3);
  Tex(4).Resident = 1;
  Tex(4).CacheAddress = 700;
  EXPECT_EQ(KX_FindLastTexture(), 4);  // a later record wins a tie
  EXPECT_EQ(KX_FindLRUTexture(), 4);
  Tex(4).LastUsedFrame = 4;
  EXPECT_EQ(KX_FindLRUTexture(), 1);  // the first wins a tie
  KX_ReleaseTexture(1);
  EXPECT_EQ(Tex(1).Resident, 0);
  EXPECT_EQ(Tex(1).CacheAddress, 0);
  EXPECT_EQ(Tex(1).LastUsedFrame, 0);
  EXPECT_EQ(KX_FindMostCommonColor(0), 0);
  KX_ReleaseTexture(99);  // out of the table: nothing
}

TEST_F(TextureTable, WithoutADeviceSelectingAndUserTexturesDoNothing) {
  KX_AllocTextures(2);
  KX_AddTexture("a", nullptr);
  KX_SelectTexture(0);
  KX_SelectTexture(-3);
  KX_SelectTexture(57);
  EXPECT_EQ(Tex(0).LastUsedFrame, 0);
  EXPECT_EQ(KX_CreateRenderTexture(0, 64, 64, "rt"), -1);
  EXPECT_EQ(KX_CreateRenderTexture(32, 64, 64, "rt"), -1);
  EXPECT_EQ(KX_GetShadowMapSupport(), 0);
  KX_FreeUserTexture(-1);
  KX_FreeUserTexture(40);
  KX_ReleaseUserTextures();
  KX_RestoreUserTextures();
  EXPECT_TRUE(Fatals().empty());
}

// The look-up as the table's own definition states it: the first used record
// whose name equals the name without regard to case.
int32_t TextureWalkFind(const char* name) {
  for (int32_t i = 0; i < KX_Globals.NumTextures; ++i) {
    const char* stored = KX_Globals.Textures[i].Name;
    if (!stored || strlen(stored) != strlen(name)) continue;
    bool same = true;
    for (size_t k = 0; stored[k] && same; ++k) same = toupper((unsigned char)stored[k]) == toupper((unsigned char)name[k]);
    if (same) return i;
  }
  return KX_TEXTURE_NOT_FOUND;
}

int32_t TextureWalkFree() {
  for (int32_t i = 0; i < KX_Globals.NumTextures; ++i)
    if (!KX_Globals.Textures[i].Name) return i;
  return -1;
}

// A name as the table owns it, for records filled directly.
char* TextureNameCopy(const char* name) {
  auto* copy = static_cast<char*>(KX_malloc(uint32_t(strlen(name) + 1)));
  strcpy(copy, name);
  return copy;
}

// Adding, deleting by name or index and growing keep the answers those of a
// walk over the table, names that differ only in case and the empty name
// included.
TEST_F(TextureTable, LookUpsAnswerAsAWalkOverTheTableThroughEveryChange) {
  KX_AllocTextures(3);
  const char* const names[] = {"wall.tga", "WALL.TGA", "Wall.tga", "floor.png", "", "floor.pn", "floor.pngx"};
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const char* name = names[next(sizeof names / sizeof names[0])];
    switch (next(5)) {
      case 0:
      case 1: {
        const int32_t expected = TextureWalkFree() >= 0 ? TextureWalkFree() : KX_Globals.NumTextures;
        ASSERT_EQ(KX_AddTexture(name, nullptr), expected);
        break;
      }
      case 2: {
        const int32_t found = TextureWalkFind(name);
        ASSERT_EQ(KX_DeleteTexture(name), found < 0 ? KX_TEXTURE_NOT_FOUND : KX_TEXTURE_DELETED);
        break;
      }
      case 3:
        KX_DeleteTextureByIndex(int32_t(next(uint32_t(KX_Globals.NumTextures + 2))) - 1);
        break;
      default:
        if (next(20) == 0) KX_ExpandTextures();
        break;
    }
    for (const char* probe : names) ASSERT_EQ(KX_FindTexture(probe), TextureWalkFind(probe)) << probe;
  }
  EXPECT_GT(KX_Globals.NumTextures, 100);
}

// Records a caller fills straight in: before the first look-up (as the model
// seeds do), renamed behind the back of a name found, and an array of its own.
TEST_F(TextureTable, NamesPutStraightIntoTheTableAreFound) {
  KX_AllocTextures(3);
  Tex(1).Name = TextureNameCopy("stone.tga");
  Tex(2).Name = TextureNameCopy("STONE.tga");
  EXPECT_EQ(KX_FindTexture("stone.TGA"), 1);
  KX_free(Tex(1).Name);
  Tex(1).Name = TextureNameCopy("wood.tga");
  EXPECT_EQ(KX_FindTexture("stone.tga"), 2);
  EXPECT_EQ(KX_FindTexture("wood.tga"), 1);
  // A record the index took for free is filled in place: adding does not take it.
  Tex(0).Name = TextureNameCopy("moss.tga");
  EXPECT_EQ(KX_AddTexture("sand.tga", nullptr), 3);
  EXPECT_EQ(KX_FindTexture("moss.tga"), 0);

  KX_Texture* table = KX_Globals.Textures;
  const int32_t count = KX_Globals.NumTextures;
  char first[] = "a.pcx", second[] = "b.pcx";
  KX_Texture own[2] = {};
  own[0].Name = first;
  own[1].Name = second;
  KX_Globals.Textures = own;
  KX_Globals.NumTextures = 2;
  EXPECT_EQ(KX_FindTexture("B.PCX"), 1);
  own[0].Name = second;
  EXPECT_EQ(KX_FindTexture("b.pcx"), 0);
  KX_Globals.Textures = table;
  KX_Globals.NumTextures = count;
}

// Growing a table whose count the caller lowered gives free records again,
// whatever the memory and the look-ups held for them before, even at the
// size the table had.
TEST_F(TextureTable, GrowingAfterTheCountWasLoweredGivesFreeRecords) {
  const int32_t stage = KX_Globals.TextureStage;
  KX_SetTextureStage(3);
  KX_AllocTextures(0);
  for (int i = 0; i < 300; ++i) KX_AddTexture(("t" + std::to_string(i)).c_str(), nullptr);
  KX_SetTextureStage(stage);
  ASSERT_EQ(KX_Globals.NumTextures, 300);
  EXPECT_EQ(KX_FindTexture("t250"), 250);
  for (int i = 200; i < 300; ++i) KX_free(Tex(i).Name);  // the caller lets go of them itself
  KX_Globals.NumTextures = 200;
  KX_ExpandTextures();
  EXPECT_EQ(KX_Globals.NumTextures, 300);
  for (int i = 200; i < 300; ++i) {
    EXPECT_EQ(Tex(i).Name, nullptr) << i;
    EXPECT_EQ(Tex(i).Stage, 0) << i;  // all zero, as a new array's records
  }
  EXPECT_EQ(KX_AddTexture("next", nullptr), 200);
  EXPECT_EQ(KX_FindTexture("t250"), KX_TEXTURE_NOT_FOUND);
  EXPECT_EQ(KX_FindTexture("t199"), 199);
}

}  // namespace
