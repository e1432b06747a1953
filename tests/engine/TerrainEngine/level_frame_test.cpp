// Levels loaded and drawn: the tests' flat level, as the build made it with
// the level writer (KX_LEVEL_DATA), drawn from above and freed again, and an
// indoor level's clear.
#include <cstdlib>
#include <filesystem>

#include "KXGFX.h"
#include "KXOCT_Octree.h"
#include "KX_RenderMethods.h"
#include "fatal_record.h"
#include "frame_fixture.h"
#include "levelmake/LevelChunks.h"

namespace {

namespace fs = std::filesystem;
using LevelFrame = FrameTest;
using kxtest::Fatals;

fs::path LevelData() {
  const char* data = std::getenv("KX_LEVEL_DATA");
  return data ? fs::path(data) : fs::path();
}

// A colour as a 16-bit R5G6B5 texel shows it: each channel's bits
// repeated into its low bits.
uint32_t Through565(uint32_t rgb) {
  const uint32_t r = (rgb >> 19) & 0x1F, g = (rgb >> 10) & 0x3F, b = (rgb >> 3) & 0x1F;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

// flat.txt: 64 x 64 cells of 64 units, all of material 1 (the first tile
// of the colour image: its top left 128 pixels, red), and a square crate of
// side 200 at the middle, (2048, 5, 2048).
TEST_F(LevelFrame, TheFlatLevelDrawsItsTilesAndCrateAndFreesToEmptyTables) {
  ASSERT_FALSE(LevelData().empty()) << "KX_LEVEL_DATA is not set";
  ASSERT_TRUE(fs::exists(LevelData() / "flat.twl"));
  KX_InitializeRenderMethods();
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", LevelData().c_str());
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s", LevelData().c_str());
  TW_LoadLevel("flat.twl");
  ASSERT_TRUE(Fatals().empty()) << Fatals().front().message;
  ASSERT_NE(Terrain_Globals.Terrain, nullptr);
  EXPECT_EQ(Terrain_Globals.TileCount, 4);
  OM_Object* crate = Type("Crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->LODMeshes[0], nullptr);
  // The crate's octree came from the package's .oct member.
  ASSERT_NE(crate->LODMeshes[0]->Collision, nullptr);
  EXPECT_NE(crate->LODMeshes[0]->Collision->Root, nullptr);
  EXPECT_EQ(crate->LODMeshes[0]->Collision->NumFaces, 4u);

  KX_PositionCameraSource(camera_, 2048, 500, 2048);
  KX_PositionCameraTarget(camera_, 2048, 0, 2048.001f);
  KX_SetActiveCamera(camera_);
  // As the game draws: the hardware pipeline on, the terrain following the
  // camera.
  KX_SetD3DPipeline(1);
  KX_UpdateTerrain(Terrain_Globals.Terrain);
  TW_DrawWorld(1.0f);
  // From 495 above with a 90-degree view, 200 units are 12.9 of the 64
  // pixels: the crate covers the middle, the red tile the rest (but for the
  // seam rows at the terrain tiles' edges, under the middle row and column).
  // The crate is unlit (the level has no lights): only its extent is
  // computed here.
  const uint32_t tile = Through565(0xFF0000);
  for (const auto& [x, y] : {std::pair<UINT, UINT>{2, 2}, {61, 2}, {2, 61}, {61, 61}, {22, 28}, {42, 28}, {28, 22}, {28, 42}})
    EXPECT_TRUE(Near(Pixel(x, y), tile, 8)) << x << "," << y << ": " << std::hex << Pixel(x, y);
  const uint32_t middle = Pixel(32, 32);
  EXPECT_FALSE(Near(middle, tile, 8));
  for (const auto& [x, y] : {std::pair<UINT, UINT>{27, 27}, {37, 27}, {27, 37}, {37, 37}})
    EXPECT_EQ(Pixel(x, y), middle) << x << "," << y;

  TW_FreeLevel();
  EXPECT_EQ(Terrain_Globals.Terrain, nullptr);
  EXPECT_EQ(Terrain_Globals.Objects, nullptr);
  EXPECT_EQ(Terrain_Globals.Entities, nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, 1024);
  EXPECT_TRUE(Fatals().empty());
}

// A level without terrain packs its fog colour word when it loads, as one
// with terrain does: a hall after a meadow clears with its own colour, not
// with the word the meadow left.
TEST_F(LevelFrame, AnIndoorLevelClearsWithItsOwnFogColour) {
  using namespace levelmake;
  fs::create_directories("levels");
  levelmake::Level hall;
  hall.Chunks = {Indoor(1, "hall"), FogChunk(Fog{0, 100, 2000, 0x10, 0x80, 0x30})};
  ASSERT_TRUE(WriteLevelArchive("levels/hall.twl", hall));
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("levels").c_str());
  LevelInfo.FogColor = KXGFX_MakeColor(150, 180, 210);  // the meadow's
  TW_LoadLevel("hall.twl");
  ASSERT_TRUE(Fatals().empty());
  EXPECT_EQ(LevelInfo.FogColor, KXGFX_MakeColor(0x10, 0x80, 0x30));
  for (int32_t outdoors : {0, 1}) {
    SCOPED_TRACE(outdoors);
    Terrain_Globals.Outdoors = outdoors;  // the indoor clear, and the sky pass's
    TW_DrawWorld(1.0f);
    EXPECT_EQ(Pixel(2, 2), 0x108030u);
    EXPECT_EQ(Pixel(61, 61), 0x108030u);
  }
  TW_FreeLevel();
}

}  // namespace
