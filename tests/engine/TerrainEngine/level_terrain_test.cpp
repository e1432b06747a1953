#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "KXGFX.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Material.h"
#include "KX_Surface.h"
#include "KX_Terrain.h"
#include "KX_TerrainInternal.h"
#include "KX_Texture.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "levelmake/LevelChunks.h"
#include "levelmake/TileMap.h"
#include "package_fixture.h"

namespace {

namespace fs = std::filesystem;
using kxtest::Fatals;
using levelmake::Bytes;

Bytes FileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The colour of tile (tx, ty): a different solid colour per tile.
uint32_t TileRGB(int tx, int ty) {
  return uint32_t((40 * tx + 20) & 0xF8) << 16 | uint32_t((50 * ty + 40) & 0xFC) << 8 | uint32_t((tx * 7 + ty * 11) * 8 & 0xF8);
}

uint16_t To565(uint32_t rgb) {
  return uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

class LevelTerrain : public PackageTest {
 protected:
  // A flat 64 x 64 level whose colour image is side x side pixels of solid
  // tiles of 128, in "levels/<name>", with a view range of 8 unless told,
  // repeating unless told.
  void WriteLevel(const char* name, int side, uint32_t noShadows = 0, int32_t viewRange = 8, uint32_t noWrap = 0) {
    using namespace levelmake;
    fs::create_directories("levels");
    fs::create_directories("data");
    ASSERT_TRUE(kxdata::WriteTga("height.tga", kxdata::Canvas(64, 64, 0xFF101010)));
    KX_Surface* shade = KX_AllocateSurface(64, 64, 41);
    uint8_t palette[768] = {};
    KX_SavePCX("shade1.pcx", shade, palette);
    KX_FreeSurface(shade);
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const uint32_t c = TileRGB(x / 128, y / 128);
        uint8_t* p = &pixels[(size_t(y) * side + x) * 4];
        p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
      }
    KX_SaveJPG("terrain.jpg", 100, pixels.data(), side, side);
    Level level;
    level.Chunks = {Indoor(0, ""), Word(kCellSize, 64), Word(kHeightScale, 1), Word(kViewRange, uint32_t(viewRange)),
                    ShadowsAndWrap(noShadows, noWrap)};
    ASSERT_TRUE(WriteLevelArchive(fs::path("levels") / name, level,
                                  {{"height.tga", FileBytes("height.tga")},
                                   {"map1.wmp", TileMapBytes(64, 64, [](int, int) { return 1; })},
                                   {"shade1.pcx", FileBytes("shade1.pcx")},
                                   {"terrain.jpg", FileBytes("terrain.jpg")}}));
    std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                  fs::absolute("levels").c_str());
    std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                  fs::absolute("data").c_str());
  }
};

TEST_F(LevelTerrain, TilesTakeTheirSeamsFromTheNeighbours) {
  ASSERT_NO_FATAL_FAILURE(WriteLevel("four.twl", 256));
  TW_LoadLevel("four.twl");
  const TW_GlobalsRecord& g = Terrain_Globals;
  ASSERT_NE(g.Terrain, nullptr);
  EXPECT_EQ(g.Terrain->Width, 64);
  ASSERT_EQ(g.TileCount, 4);
  EXPECT_STREQ(KX_Globals.MaterialTable[0].Name, "NULL");
  EXPECT_EQ(KX_Globals.MaterialTable[0].Method, 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const KX_Material& m = KX_Globals.MaterialTable[i + 1];
    EXPECT_EQ(m.Texture, g.TileTextures[i]);
    EXPECT_EQ(g.Tiles[i].Texture, g.TileTextures[i]);
    EXPECT_EQ(std::string(m.Name), "tile" + std::to_string(i));
    EXPECT_EQ(m.Method, 8);
    ASSERT_NE(g.Tiles[i].Clean, nullptr);
    ASSERT_NE(g.Tiles[i].Working, nullptr);
    EXPECT_EQ(g.Tiles[i].Working[5000], g.Tiles[i].Clean[5000]);
  }
  // The 16-bit copies are the tile textures in 5-6-5 (the image went
  // through JPEG, so by a few steps of each channel).
  auto near = [](uint16_t a, uint16_t b) {
    return std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 2 &&
           std::abs((a & 31) - (b & 31)) <= 1;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(g.Tiles[i].Clean[64 * 128 + 64], To565(TileRGB(i % 2, i / 2)))) << i;
  // Tile 0's last column is tile 1's first, its last row tile 2's first;
  // tiles at the image's edge keep their own.
  const uint16_t* t0 = g.Tiles[0].Clean;
  const uint16_t* t1 = g.Tiles[1].Clean;
  const uint16_t* t2 = g.Tiles[2].Clean;
  const uint16_t* t3 = g.Tiles[3].Clean;
  for (int k = 0; k < 127; k += 9) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t0[k * 128 + 127], t1[k * 128]);
    EXPECT_EQ(t0[127 * 128 + k], t2[k]);
    EXPECT_EQ(t2[k * 128 + 127], t3[k * 128]);
    EXPECT_EQ(t1[127 * 128 + k], t3[k]);
    EXPECT_TRUE(near(t1[k * 128 + 127], t1[k * 128 + 60]));
    EXPECT_TRUE(near(t3[127 * 128 + k], t3[60 * 128 + k]));
  }
  EXPECT_FALSE(near(t0[64 * 128 + 64], t1[64 * 128 + 64]));
  EXPECT_FALSE(near(t0[64 * 128 + 64], t2[64 * 128 + 64]));
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
  TW_FreeLevel();
  EXPECT_EQ(g.Terrain, nullptr);
  for (const TW_ShadowTile& tile : g.Tiles) EXPECT_EQ(tile.Clean, nullptr);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelTerrain, A2048ImageMakes256TilesInAGrownTable) {
  ASSERT_NO_FATAL_FAILURE(WriteLevel("big.twl", 2048, 1));
  ASSERT_LT(KX_Globals.MaterialCount, 257);
  TW_LoadLevel("big.twl");
  const TW_GlobalsRecord& g = Terrain_Globals;
  ASSERT_EQ(g.TileCount, 256);
  ASSERT_GE(KX_Globals.MaterialCount, 257);
  EXPECT_EQ(std::string(KX_Globals.MaterialTable[256].Name), "tile255");
  EXPECT_EQ(g.Tiles[255].Clean, nullptr);  // no terrain shadows: no copies
  TW_FreeLevel();
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelTerrain, ImagesOffTheTileSize) {
  const struct {
    int side;
    int32_t tileSize;
    int32_t tiles;
  } cases[] = {{300, 128, 4}, {256, 0, 0}, {100, 128, 0}, {256, 96, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    SCOPED_TRACE(c.tileSize);
    ASSERT_NO_FATAL_FAILURE(WriteLevel("odd.twl", c.side, 0));
    Terrain_Globals.TileSize = c.tileSize;
    TW_LoadLevel("odd.twl");
    EXPECT_EQ(Terrain_Globals.TileCount, c.tiles);
    for (int32_t i = 0; i < c.tiles; ++i) EXPECT_NE(Terrain_Globals.Tiles[i].Clean, nullptr);
    TW_FreeLevel();
    fs::current_path(dir_);
  }
  EXPECT_TRUE(Fatals().empty());
}

// A view range whose window of 2 x range cells is wider than the 64-cell
// heightfield, or above what any terrain takes, stops the load before a
// single tile or device buffer is made: 32,760 once wrapped the tile array's
// byte count, one near the int range overflowed, 800 made 81,608 buffers.
TEST_F(LevelTerrain, AViewRangeTheHeightfieldCannotUseIsFatalAndMakesNoTerrain) {
  const struct {
    int32_t range;
    bool loads;
  } cases[] = {{32760, false}, {2147483600, false}, {800, false}, {257, false}, {33, false}, {32, true}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    Fatals().clear();
    ASSERT_NO_FATAL_FAILURE(WriteLevel("range.twl", 256, 0, c.range));
    TW_LoadLevel("range.twl");
    const TW_GlobalsRecord& g = Terrain_Globals;
    if (c.loads) {
      EXPECT_TRUE(Fatals().empty());
      ASSERT_NE(g.Terrain, nullptr);
      EXPECT_EQ(KX_TerrainGlobals.TilesPerSide, 2 * c.range / 8 + 2);
    } else {
      ASSERT_EQ(Fatals().size(), 1u);
      EXPECT_EQ(Fatals()[0].message, "Terrain view range does not fit the heightfield");
      EXPECT_EQ(Fatals()[0].title, "TW_LoadTerrain");
      EXPECT_EQ(g.Terrain, nullptr);
      EXPECT_EQ(g.TileCount, 0);  // no tile textures either
      EXPECT_EQ(KX_TerrainState().TileCount, 0);
      EXPECT_EQ(KX_TerrainGlobals.QuadRoot, nullptr);
      EXPECT_EQ(KX_TerrainGlobals.IndexWork, nullptr);
      // The rest of the level loads on: its fog word is packed all the same.
      EXPECT_EQ(LevelInfo.FogColor, KXGFX_MakeColor(LevelInfo.FogRed, LevelInfo.FogGreen, LevelInfo.FogBlue));
    }
    TW_FreeLevel();
    fs::current_path(dir_);
  }
}

// Each level says whether its terrain repeats: a repeating level after a
// finite one shows the field's far side beyond its edges again.
TEST_F(LevelTerrain, EachLevelSetsWhetherItsTerrainRepeats) {
  std::unique_ptr<KX_Camera, void (*)(KX_Camera*)> camera(KX_AllocCamera(), KX_FreeCamera);
  KX_InitializeCamera(camera.get());
  KX_PositionCameraSource(camera.get(), 10, 500, 10);  // the window starts before the field
  KX_SetActiveCamera(camera.get());
  const struct {
    const char* name;
    uint32_t noWrap;
  } levels[] = {{"finite.twl", 1}, {"endless.twl", 0}, {"finite.twl", 1}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.name);
    ASSERT_NO_FATAL_FAILURE(WriteLevel(l.name, 256, 1, 8, l.noWrap));
    TW_LoadLevel(l.name);
    ASSERT_NE(Terrain_Globals.Terrain, nullptr);
    EXPECT_EQ(KX_TerrainGlobals.NoWrap, int32_t(l.noWrap));
    KX_UpdateTerrain(Terrain_Globals.Terrain);
    const KX_TerrainTile& first = KX_TerrainState().Tiles[0];
    EXPECT_EQ(first.Present, l.noWrap ? 0 : 1);
    EXPECT_EQ(first.Material, l.noWrap ? -1 : 1);
    TW_FreeLevel();
    fs::current_path(dir_);
  }
  EXPECT_TRUE(Fatals().empty());
  KX_SetActiveCamera(nullptr);
}

TEST_F(LevelTerrain, AMissingColourImageIsFatal) {
  using namespace levelmake;
  fs::create_directories("levels");
  ASSERT_TRUE(kxdata::WriteTga("height.tga", kxdata::Canvas(64, 64, 0xFF101010)));
  Level level;
  level.Chunks = {Indoor(0, ""), Word(kCellSize, 64), Word(kHeightScale, 1), Word(kViewRange, 8)};
  ASSERT_TRUE(WriteLevelArchive("levels/bare.twl", level, {{"height.tga", FileBytes("height.tga")}}));
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", fs::absolute("levels").c_str());
  TW_LoadLevel("bare.twl");
  bool seen = false;
  for (const auto& f : Fatals()) seen = seen || f.message == "Cannot open terrain.jpg";
  EXPECT_TRUE(seen);
  EXPECT_EQ(Terrain_Globals.TileCount, 0);
  TW_FreeLevel();
}

}  // namespace
