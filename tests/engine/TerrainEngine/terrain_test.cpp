// The terrain: heights, loading, the tile window's vertices and strips, its
// rebuilds, and frames drawn looking straight down.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <tuple>

#include <kxp/d3d_test.h>

#include "terrain_fixture.h"

namespace {

// 4 x 4 heights: row r, column c hold 40r + 10c, but (1, 1) is raised to 90
// so that the two triangles of cell (0, 0) differ.
int FourByFour(int r, int c) { return r == 1 && c == 1 ? 90 : r * 40 + c * 10; }

TEST_F(TerrainTest, HeightsFollowTheTwoTrianglesOfEachCell) {
  WriteField("h.pcx", 4, 4, FourByFour);
  KX_Terrain* t = Make(2, 64, 8, "h.pcx", nullptr);
  ASSERT_EQ(t->Width, 4);
  KX_Surface* field = t->Sets[0].Heightfield;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float x, z, height;
  } cases[] = {
      {"on the diagonal", 32, 32, 360},
      {"first triangle (fx < fz)", 16, 48, 220},
      {"second triangle (fx > fz)", 48, 16, 340},
      {"rounded to the nearest unit", 15.6f, 47.5f, 220},
      {"x = -1 wraps to the far row", -1, 0, 15},
      {"x = extent - 1", 255, 0, 15},
      {"z = -1 wraps to the far column", 0, -1, 3.75f},
      {"x = extent stays and wraps", 256, 64, 80},
      {"far away", 256000 + 16, -768 + 48, 220},
      {"infinite", inf, 0, 0},
      {"not a number", std::nanf(""), 5, 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(KX_GetTerrainHeight(t, c.x, c.z, field, nullptr), c.height) << c.what;

  // Grid access wraps rows by the height and columns by the width.
  EXPECT_EQ(KX_GetTerrainByte(t, -1, 5, field), FourByFour(3, 1));
  KX_PutTerrainByte(t, 4, -4, field, 7);
  EXPECT_EQ(KX_GetTerrainByte(t, 0, 0, field), 7);
  const int16_t words[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(KX_GetTerrainWord(t, -1, 9, words), 13);
}

// A 24-bit uncompressed TGA whose red channel is the height.
void WriteTga(const char* name, int width, int height, int (*red)(int, int)) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2, b[12] = uint8_t(width), b[14] = uint8_t(height), b[16] = 24, b[17] = 0x20;  // top-left origin
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) b.insert(b.end(), {uint8_t(200), uint8_t(100), uint8_t(red(r, c))});
  std::ofstream(name, std::ios::binary).write((const char*)b.data(), std::streamsize(b.size()));
}

TEST_F(TerrainTest, LoadsHeightfieldKindsAndKeepsCellsPerTextureInRange) {
  WriteTga("h.tga", 4, 4, FourByFour);
  KX_Terrain* t = Make(2, 64, 1, "h.tga", nullptr);
  ASSERT_EQ(t->Width, 4);
  EXPECT_EQ(t->Height, 4);
  EXPECT_EQ(KX_GetTerrainByte(t, 1, 1, t->Sets[0].Heightfield), 90);
  EXPECT_FLOAT_EQ(t->ColumnExtent, 256);
  EXPECT_FLOAT_EQ(t->TextureScale, 1.0f / 32);
  EXPECT_EQ(t->Sets[0].Shade, nullptr);  // the loader's flags ask for none
  EXPECT_EQ(KX_TerrainGlobals.CellsPerTexture, 1);  // 128 / (2048 / 4) is 0, held at 1

  // Cells per texture = 128 / (colour image size / width), held in 1..128.
  const struct {
    int32_t colourSize, width, cells;
  } widths[] = {{2048, 256, 16}, {512, 16, 4}, {2048, 2048, 128}, {2048, 4096, 128}, {4096, 4, 1}};
  for (const auto& w : widths) {
    KX_FreeTerrain(terrain_);
    KX_TerrainGlobals.ColourImageSize = w.colourSize;
    WriteField("w.pcx", w.width, 1, [](int, int) { return 1; });
    Make(2, 64, 1, "w.pcx", nullptr);
    EXPECT_EQ(KX_TerrainGlobals.CellsPerTexture, w.cells) << w.width;
    EXPECT_FLOAT_EQ(KX_TerrainGlobals.TextureStep, 1.0f / float(w.cells));
  }

  // Flags value 2 makes an empty shade surface of the heightfield's size.
  KX_FreeTerrain(terrain_);
  terrain_ = KX_AllocateTerrain(2, 2, 64, 1, 0);
  KX_LoadTerrain(terrain_, 1, "h.tga", nullptr, nullptr, 32);
  ASSERT_NE(terrain_->Sets[0].Shade, nullptr);
  EXPECT_EQ(KX_GetSurfaceWidth(terrain_->Sets[0].Shade), 4);
}

// Sizes are weighed in 64 bits before anything is made: a range past the
// largest, or a tile too large for the strips' 16-bit indices, gives null
// (logged) and leaves no tile, buffer or quadtree behind.
TEST_F(TerrainTest, AllocationRefusesAWindowItCannotMake) {
  KX_Settings.LogEnabled = 1;
  const struct {
    int32_t range, tileSize;
    bool made;
  } cases[] = {{-1, 8, false},
               {KX_MAX_TERRAIN_VIEW_RANGE + 1, 8, false},
               {32760, 8, false},
               {std::numeric_limits<int32_t>::max(), 8, false},
               {8, 256, false},  // 257 x 257 vertices a tile
               {KX_MAX_TERRAIN_VIEW_RANGE, 255, true},
               {0, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    SCOPED_TRACE(c.tileSize);
    KX_TerrainGlobals.TileSize = c.tileSize;
    KX_Terrain* t = KX_AllocateTerrain(c.range, 1, 64, 1, 0);
    EXPECT_EQ(t != nullptr, c.made);
    const int32_t n = c.made ? (2 * c.range) / c.tileSize + 2 : 0;
    EXPECT_EQ(KX_TerrainGlobals.TilesPerSide, n);
    EXPECT_EQ(KX_TerrainState().TileCount, n * n);
    EXPECT_EQ(KX_TerrainGlobals.QuadRoot != nullptr, c.made);
    EXPECT_EQ(KX_TerrainGlobals.IndexWork != nullptr, c.made);
    if (t) KX_FreeTerrain(t);
  }
  EXPECT_TRUE(LogHas("is outside 0..256; no terrain is made"));
  EXPECT_TRUE(LogHas("tiles of 256 cells in a view range of 8 cells do not fit"));
}

// With the log off, the terrain's refusals and corrections write no kx.log.
TEST_F(TerrainTest, WithTheLogOffNothingIsLogged) {
  KX_Settings.LogEnabled = 0;
  EXPECT_EQ(KX_AllocateTerrain(-5, 1, 64, 1, 0), nullptr);
  KX_TerrainGlobals.TileSize = 256;
  EXPECT_EQ(KX_AllocateTerrain(8, 1, 64, 1, 0), nullptr);
  KX_TerrainGlobals.TileSize = 8;
  // Cells per texture held at 1, and a window drawn without a tile map.
  WriteField("h.pcx", 4, 4, FourByFour);
  Make(2, 64, 1, "h.pcx", nullptr);
  EXPECT_EQ(KX_TerrainGlobals.CellsPerTexture, 1);
  LookDown(32, 512, 32);
  Frame();
  EXPECT_TRUE(KX_TerrainState().NoTileMapLogged);
  EXPECT_FALSE(std::filesystem::exists("kx.log"));
}

// Missing, unknown or unreadable heightfields leave an inert terrain: height
// 0, nothing built or drawn, and nothing written through null.
TEST_F(TerrainTest, WithoutHeightfieldTheTerrainIsInert) {
  std::ofstream("broken.tga", std::ios::binary) << "not a picture";
  const char* names[] = {nullptr, "missing.pcx", "field.xyz", "broken.tga"};
  for (const char* name : names) {
    SCOPED_TRACE(name ? name : "null");
    Fatals().clear();
    if (terrain_) KX_FreeTerrain(terrain_);
    KX_Terrain* t = Make(8, 64, 8, name, nullptr);
    EXPECT_EQ(t->Width, 0);
    EXPECT_EQ(t->Height, 0);
    EXPECT_EQ(KX_GetTerrainHeight(t, 100, -5000, t->Sets[0].Heightfield, nullptr), 0);
    LookDown(-70000, 512, 1e30f);
    Frame();
    EXPECT_EQ(t->BuiltTileColumn, -1);
    EXPECT_EQ(KX_TerrainGlobals.TilesDrawn, 0);
  }
  EXPECT_EQ(Fatals().size(), 1u);  // the broken TGA, with a handler that returns
}

// Heights 7r + 3c on 16 x 16 cells; tiles of 4 cells; 4 cells per texture.
class TerrainTiles : public TerrainTest {
 protected:
  static int Rising(int r, int c) { return (r * 7 + c * 3) % 256; }

  void SetUp() override {
    TerrainTest::SetUp();
    KX_TerrainGlobals.TileSize = 4;
    KX_TerrainGlobals.ColourImageSize = 512;
    KX_TerrainGlobals.TexCoordSets = 2;
    WriteField("h.pcx", 16, 16, Rising);
    WriteMap("m.wmp", 16, 16, [](int r, int c) { return r * 16 + c; });
  }

  struct Vertex {
    float x, y, z, n[3];
    uint32_t colour;
    float u, v, u2, v2;
  };

  static std::vector<Vertex> Vertices(const KX_TerrainTile& tile) {
    auto* p = static_cast<Vertex*>(KX_LockVertexBuffer(tile.VertexBuffer));
    std::vector<Vertex> out(p, p + tile.VertexCount);
    KX_UnlockVertexBuffer(tile.VertexBuffer);
    return out;
  }
};

TEST_F(TerrainTiles, VerticesHoldPositionsTextureEdgesAndDetailSet) {
  KX_Terrain* t = Make(4, 64, 2, "h.pcx", "m.wmp");
  ASSERT_EQ(KX_TerrainGlobals.CellsPerTexture, 4);
  ASSERT_EQ(KX_TerrainGlobals.TilesPerSide, 4);
  LookDown(0, 500, 0);  // camera tile (0, 0): the window starts at cell 12
  KX_UpdateTerrain(t);
  // Tile 0 spans cells 12-16 both ways (16 wraps to 0), tile 1 columns 0-4.
  const struct {
    int32_t tile, firstRow, firstColumn;
    float xStart, zStart;
  } tiles[] = {{0, 12, 12, -256, -256}, {1, 12, 0, -256, 0}, {5, 0, 0, 0, 0}};
  for (const auto& tc : tiles) {
    SCOPED_TRACE(tc.tile);
    const KX_TerrainTile& tile = Tile(tc.tile);
    ASSERT_EQ(tile.Present, 1);
    EXPECT_EQ(tile.VertexFormat, 0x252u);
    EXPECT_EQ(tile.Material, tc.firstRow * 16 + tc.firstColumn);
    ASSERT_EQ(tile.VertexCount, 25);
    EXPECT_EQ(tile.IndexCount, 4 * 10 + 3 * 2);
    const std::vector<Vertex> v = Vertices(tile);
    float low = 1e9f;
    for (int i = 0; i < 25; ++i) {
      const int dr = i / 5, dc = i % 5;
      const int r = tc.firstRow + dr, c = tc.firstColumn + dc;
      EXPECT_FLOAT_EQ(v[i].x, tc.xStart + 64.0f * dr);
      EXPECT_FLOAT_EQ(v[i].z, tc.zStart + 64.0f * dc);
      EXPECT_FLOAT_EQ(v[i].y, 2.0f * Rising(r % 16, c % 16));
      // Texture coordinates restart every 4 cells; the last row and column
      // reach 1 rather than falling back to 0.
      EXPECT_FLOAT_EQ(v[i].u, dc == 4 ? 1.0f : float(c % 4) * 0.25f);
      EXPECT_FLOAT_EQ(v[i].v, dr == 4 ? 1.0f : float(r % 4) * 0.25f);
      // The detail set repeats 4 times a cell: 16 times a texture of 4 cells.
      EXPECT_FLOAT_EQ(v[i].u2, dc == 4 ? 16.0f : float(c % 4) * 4.0f);
      EXPECT_FLOAT_EQ(v[i].v2, dr == 4 ? 16.0f : float(r % 4) * 4.0f);
      EXPECT_NEAR(v[i].n[0] * v[i].n[0] + v[i].n[1] * v[i].n[1] + v[i].n[2] * v[i].n[2], 1.0, 1e-5);
      EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
      low = std::min(low, v[i].y);
    }
    // Boxes are two cells wider than the tile and hold its true lowest point.
    EXPECT_FLOAT_EQ(tile.Box[0], tc.xStart);
    EXPECT_FLOAT_EQ(tile.Box[1], tc.xStart + 6 * 64);
    EXPECT_FLOAT_EQ(tile.Box[2], low);
    EXPECT_FLOAT_EQ(tile.Box[4], tc.zStart);
    EXPECT_FLOAT_EQ(tile.Box[5], tc.zStart + 6 * 64);
  }
}

// Every shape from 1 x 1 to 8 x 8 cells: the strip's triangles, degenerate
// ones dropped, are each cell's two halves along its (r, c)-(r+1, c+1)
// diagonal, once each, all wound the same way.
TEST_F(TerrainTiles, StripsCoverEveryCellOnceWithOneWinding) {
  std::vector<uint16_t> strip(8 * 8 * 12);
  for (int cols = 1; cols <= 8; ++cols)
    for (int rows = 1; rows <= 8; ++rows) {
      SCOPED_TRACE(testing::Message() << cols << " x " << rows);
      const int m = cols + 1;
      const int n = KX_BuildTerrainStrip(strip.data(), m, rows);
      ASSERT_LE(n, 8 * 8 * 12);
      std::multiset<std::array<int, 3>> got, want;
      std::set<int> windings;
      for (int i = 0; i + 2 < n; ++i) {
        std::array<int, 3> tri = {strip[i], strip[i + 1], strip[i + 2]};
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
        if (i % 2) std::swap(tri[0], tri[1]);
        auto at = [m](int v) { return std::array<int, 2>{v / m, v % m}; };
        const auto a = at(tri[0]), b = at(tri[1]), c = at(tri[2]);
        const int cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        windings.insert(cross > 0 ? 1 : -1);
        std::sort(tri.begin(), tri.end());
        got.insert(tri);
      }
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const int a = r * m + c;
          want.insert({a, a + 1, a + m + 1});
          want.insert({a, a + m, a + m + 1});
        }
      EXPECT_EQ(got, want);
      EXPECT_EQ(windings.size(), 1u);
    }
}

TEST_F(TerrainTiles, NoWrapLeavesTilesBeyondTheFieldUndrawn) {
  KX_TerrainGlobals.NoWrap = 1;
  KX_Terrain* t = Make(4, 64, 2, "h.pcx", "m.wmp");
  LookDown(10, 500, 10);  // the window, cells -4 to 4 both ways, starts before the field
  KX_UpdateTerrain(t);
  for (int32_t i : {0, 1, 4}) {
    EXPECT_EQ(Tile(i).Present, 0) << i;
    EXPECT_EQ(Tile(i).Material, -1) << i;
  }
  EXPECT_EQ(Tile(5).Present, 1);
  EXPECT_EQ(Tile(5).Material, 0);

  // Wrapping, the same window shows the field's far side there.
  KX_TerrainGlobals.NoWrap = 0;
  KX_TerrainModify(t);
  KX_UpdateTerrain(t);
  EXPECT_EQ(Tile(0).Material, 12 * 16 + 12);
  EXPECT_EQ(Tile(1).Material, 12 * 16);
  EXPECT_EQ(Tile(4).Material, 12);
}

TEST_F(TerrainTiles, AFieldWiderThan32BitsOfUnitsStillWrapsTheCamera) {
  // 16 cells of 2^27 units span 2^31: just before the field's start is in
  // its last tile of four, just after it in its first.
  KX_Terrain* t = Make(4, 1 << 27, 2, "h.pcx", "m.wmp");
  for (const auto& [at, tile] : {std::pair<float, int32_t>{-100, 3}, {100, 0}}) {
    LookDown(at, 500, at);
    KX_UpdateTerrain(t);
    EXPECT_EQ(t->CameraTileColumn, tile) << at;
    EXPECT_EQ(t->CameraTileRow, tile) << at;
  }
}

TEST_F(TerrainTiles, RebuildsOnlyOnATileCrossingOrAfterModify) {
  const int32_t lit = AddMaterial(kCountingMethod, 255, 255, 255);
  WriteMap("m.wmp", 16, 16, [=](int, int) { return lit; });
  KX_Terrain* t = Make(4, 64, 2, "h.pcx", "m.wmp");
  IDirect3DDevice8* d = KX_Globals.Device;
  LookDown(600, 500, 600);
  Frame();
  kxp::d3dtest::ResetCounters(d);
  LookDown(620, 500, 640);  // the same tile of 256 units
  Frame();
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).bufferUploads, 0u);

  // A changed byte shows only after KX_TerrainModify. (Reading a buffer back
  // comes last: its unlock counts as an upload at the next draw.)
  const int32_t row = t->CameraTileRow * 4, column = t->CameraTileColumn * 4;
  const float before = 2.0f * Rising(row % 16, column % 16);
  KX_PutTerrainByte(t, row, column, t->Sets[0].Heightfield, 200);
  Frame();
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).bufferUploads, 0u);
  EXPECT_FLOAT_EQ(Vertices(Tile(5))[0].y, before);
  KX_TerrainModify(t);
  Frame();
  EXPECT_FLOAT_EQ(Vertices(Tile(5))[0].y, 400);

  const int32_t column0 = t->BuiltTileColumn;
  kxp::d3dtest::ResetCounters(d);
  LookDown(620, 500, 780);  // into the next tile along z
  Frame();
  EXPECT_EQ(t->BuiltTileColumn, (column0 + 1) % 16);
  EXPECT_GT(kxp::d3dtest::GetCounters(d).bufferUploads, 0u);
}

// Frames of a flat 16 x 16 field (cells of 64, tiles of 4 cells) seen from
// 512 above with a 90 degree view: 16 world units per pixel, 16 pixels per
// tile, the whole field in view.
class TerrainPixels : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    KX_TerrainGlobals.TileSize = 4;
    red_ = AddMaterial(kFlatMethod, 255, 0, 0);
    green_ = AddMaterial(kFlatMethod, 0, 255, 0);
  }

  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    EXPECT_TRUE(kxp::d3dtest::ReadPixels(KX_Globals.Device, argb, w, h));
    for (uint32_t& p : argb) p &= 0xFFFFFF;
    return argb;
  }

  // Writes a checker of the two materials by 4-cell tile, with `hole`
  // (the tile whose first cell is (8, 8)) given the entry -1 when asked.
  void Checker(bool hole) {
    const int red = red_, green = green_;
    WriteMap("m.wmp", 16, 16, [=](int r, int c) {
      if (hole && r / 4 == 2 && c / 4 == 2) return -1;
      return (r / 4 + c / 4) % 2 ? green : red;
    });
  }

  int32_t red_ = 0, green_ = 0;
};

TEST_F(TerrainPixels, CheckerTileBoundariesLandOnPixelBoundaries) {
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  Checker(true);
  Make(12, 64, 8, "h.pcx", "m.wmp");
  LookDown(512, 512, 512);  // above the corner of four tiles
  Frame();
  const std::vector<uint32_t> p = Picture();
  ASSERT_EQ(p.size(), 64u * 64u);
  // Colour changes every 16 pixels, at the centre among others, and only there.
  int black = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t here = p[y * 64 + x];
      black += here == 0;
      if (here == 0) continue;
      EXPECT_TRUE(here == 0xFF0000 || here == 0x00FF00) << x << "," << y;
      if (x < 63 && p[y * 64 + x + 1] != 0) {
        EXPECT_EQ(here != p[y * 64 + x + 1], (x + 1) % 16 == 0) << x << "," << y;
      }
      if (y < 63 && p[(y + 1) * 64 + x] != 0) {
        EXPECT_EQ(here != p[(y + 1) * 64 + x], (y + 1) % 16 == 0) << x << "," << y;
      }
    }
  // The undrawn tile is one of the four at the centre, showing the clear colour.
  EXPECT_EQ(black, 16 * 16);
  const bool centreQuadrantBlack = p[31 * 64 + 31] == 0 || p[31 * 64 + 32] == 0 || p[32 * 64 + 31] == 0 ||
                                   p[32 * 64 + 32] == 0;
  EXPECT_TRUE(centreQuadrantBlack);
}

TEST_F(TerrainPixels, TileCrossingShiftsThePictureByTheCameraMove) {
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  Checker(false);
  KX_Terrain* t = Make(12, 64, 8, "h.pcx", "m.wmp");
  LookDown(500, 512, 520);
  Frame();
  const std::vector<uint32_t> before = Picture();
  const int32_t row = t->BuiltTileRow;
  LookDown(532, 512, 520);  // 32 units along x, across a tile border: 2 pixels
  Frame();
  EXPECT_NE(t->BuiltTileRow, row);
  const std::vector<uint32_t> after = Picture();
  auto shiftedBy = [&](int dx, int dy) {
    for (int y = 4; y < 60; ++y)
      for (int x = 4; x < 60; ++x)
        if (after[y * 64 + x] != before[(y + dy) * 64 + x + dx]) return false;
    return true;
  };
  EXPECT_FALSE(shiftedBy(0, 0));
  EXPECT_TRUE(shiftedBy(0, 2) || shiftedBy(0, -2) || shiftedBy(2, 0) || shiftedBy(-2, 0));
}

TEST_F(TerrainPixels, PlateauSpansItsWidthTimesHeightOverDistance) {
  // Heights 32 x 8 = 256 on the vertices of the tile at cells (8, 8)-(12, 12).
  WriteField("h.pcx", 16, 16, [](int r, int c) { return r >= 8 && r <= 12 && c >= 8 && c <= 12 ? 32 : 0; });
  const int red = red_, green = green_;
  WriteMap("m.wmp", 16, 16, [=](int r, int c) { return r / 4 == 2 && c / 4 == 2 ? green : red; });
  Make(12, 64, 8, "h.pcx", "m.wmp");
  LookDown(640, 512, 640);  // above the plateau's middle
  Frame();
  const std::vector<uint32_t> p = Picture();
  int across = 0, down = 0;
  for (int i = 0; i < 64; ++i) {
    across += p[32 * 64 + i] == 0x00FF00;
    down += p[i * 64 + 32] == 0x00FF00;
  }
  // 16 pixels of ground width, seen 512 / (512 - 256) = 2 times as wide.
  EXPECT_NEAR(across, 32, 1);
  EXPECT_NEAR(down, 32, 1);
}

TEST_F(TerrainPixels, LitMethodShowsTheAmbientColour) {
  WriteField("h.pcx", 16, 16, [](int r, int c) { return (r * c) % 9; });
  const int32_t lit = AddMaterial(kCountingMethod, 10, 20, 30);
  WriteMap("m.wmp", 16, 16, [=](int, int) { return lit; });
  Make(12, 64, 8, "h.pcx", "m.wmp");
  KX_Globals.Device->SetRenderState(D3DRS_AMBIENT, 0x00604020);
  LookDown(512, 512, 512);
  Frame();
  EXPECT_GT(g_calls, 0);
  EXPECT_LIT(Pixel(20, 40), 0x60, 0x40, 0x20);
  EXPECT_LIT(Pixel(50, 10), 0x60, 0x40, 0x20);
}

}  // namespace

namespace {

// Tile maps that cannot name a material for every tile: none at all, one
// shorter than the field, entries past the material table and method 0.
TEST_F(TerrainPixels, TilesWithoutAUsableMaterialAreNotDrawn) {
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  const int32_t none = AddMaterial(0, 255, 255, 255);
  const int red = red_;
  const struct {
    const char* what;
    int first, second;
    int entry;
    int32_t drawn;  // of the 16 tiles of the field in view
    int coloured;   // pixels
  } cases[] = {
      {"no tile map", 0, 0, 0, 0, 0},
      {"a map of 4 x 16 entries: rows past it read as -1", 4, 16, red, 4, 64 * 16},
      {"entries past the material table", 16, 16, 999, 0, 0},
      {"method 0: counted, not drawn", 16, 16, none, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (terrain_) KX_FreeTerrain(terrain_);
    if (c.first) WriteMap("m.wmp", c.first, c.second, [=](int, int) { return c.entry; });
    Make(8, 64, 8, "h.pcx", c.first ? "m.wmp" : nullptr);
    LookDown(512, 512, 512);
    Frame();
    EXPECT_EQ(KX_TerrainGlobals.TilesDrawn, c.drawn);
    int coloured = 0;
    for (uint32_t p : Picture()) coloured += p != 0;
    EXPECT_EQ(coloured, c.coloured);
  }
}

TEST_F(TerrainPixels, DrawsOnlyWithThePipelineAndRestoresWrapping) {
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  Checker(false);
  Make(8, 64, 8, "h.pcx", "m.wmp");
  LookDown(512, 512, 512);
  KX_SetD3DPipeline(0);
  Frame();
  EXPECT_EQ(KX_TerrainGlobals.TilesDrawn, 0);
  EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
  KX_SetD3DPipeline(1);
  Frame();
  EXPECT_GT(KX_TerrainGlobals.TilesDrawn, 0);
  EXPECT_GT(KX_TerrainGlobals.TilesPresent, KX_TerrainGlobals.TilesDrawn - 1);
  DWORD u = 0, v = 0, lighting = 0, colourVertex = 1;
  IDirect3DDevice8* d = KX_Globals.Device;
  d->GetTextureStageState(0, D3DTSS_ADDRESSU, &u);
  d->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
  d->GetRenderState(D3DRS_LIGHTING, &lighting);
  d->GetRenderState(D3DRS_COLORVERTEX, &colourVertex);
  EXPECT_EQ(u, DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_EQ(colourVertex, DWORD(FALSE));

  // Looking up, every node lies outside the view: all present, none drawn.
  KX_PositionCameraTarget(camera_, 512, 1024, 520);
  KX_SetActiveCamera(camera_);
  Frame();
  EXPECT_GT(KX_TerrainGlobals.TilesPresent, 0);
  EXPECT_EQ(KX_TerrainGlobals.TilesDrawn, 0);
}

// The world matrix puts the camera's tile corner at the origin's place, takes
// its y from the scene matrix's mirror and flips y for a negative height scale.
TEST_F(TerrainPixels, WorldMatrixFollowsOffsetsMirrorAndHeightSign) {
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  Checker(false);
  KX_Terrain* t = Make(8, 64, -8, "h.pcx", "m.wmp");
  KX_Globals.SceneMatrix[13] = 50;
  LookDown(600, 512, 300);
  Frame();
  KX_Globals.SceneMatrix[13] = 0;
  EXPECT_FLOAT_EQ(t->XOriginOffset, float(600 % 256 - 600));
  EXPECT_FLOAT_EQ(t->ZOriginOffset, float(300 % 256 - 300));
  D3DMATRIX world{};
  KX_Globals.Device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_FLOAT_EQ(world._22, -1);
  EXPECT_FLOAT_EQ(world._41, 512);
  EXPECT_FLOAT_EQ(world._42, 50);
  EXPECT_FLOAT_EQ(world._43, 256);
  EXPECT_FLOAT_EQ(world._11 * world._33 * world._44, 1);
}

}  // namespace
