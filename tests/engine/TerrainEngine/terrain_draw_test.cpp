// What the tile drawer hands a tile's rendering method: the pass fields of
// one draw, whatever the software path left in the method state.
#include "terrain_fixture.h"

namespace {

class TerrainDraw : public TerrainTest {};

// A tile is drawn once, as the first pass of its method with that id's pass
// count and flag: a single-texture device's two-pass detail method then
// binds the picture alone, not the picture and the detail on one stage.
TEST_F(TerrainDraw, ATileIsTheFirstPassOfItsMethod) {
  static int32_t seen[3];
  KX_LightMethod[kFlatMethod] = [] {
    const KX_GlobalsRecord& g = KX_Globals;
    seen[0] = g.MethodPass, seen[1] = g.MethodPassCount, seen[2] = g.MethodPassFlag;
    FlatMethod();
  };
  KX_Globals.MethodTables.PassCount[kFlatMethod] = 2;
  KX_Globals.MethodTables.PassFlag[kFlatMethod] = 1;
  const int32_t red = AddMaterial(kFlatMethod, 255, 0, 0);
  WriteField("h.pcx", 16, 16, [](int, int) { return 0; });
  WriteMap("m.wmp", 16, 16, [=](int, int) { return red; });
  KX_TerrainGlobals.TileSize = 4;
  Make(8, 64, 8, "h.pcx", "m.wmp");
  LookDown(512, 512, 512);
  const struct {
    const char* what;
    int32_t pass, passCount, passFlag;
  } left[] = {{"pass 2 of a two-pass face", 2, 2, 0}, {"a one-pass face", 1, 1, 0}, {"no face yet", 0, 0, 0}};
  for (const auto& c : left) {
    SCOPED_TRACE(c.what);
    seen[0] = seen[1] = seen[2] = -1;
    KX_Globals.MethodPass = c.pass;
    KX_Globals.MethodPassCount = c.passCount;
    KX_Globals.MethodPassFlag = c.passFlag;
    Frame();
    EXPECT_GT(KX_TerrainGlobals.TilesDrawn, 0);
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
  }
}

}  // namespace
