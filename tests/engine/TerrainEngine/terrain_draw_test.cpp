// What the tile drawer hands a tile's rendering method: the pass fields of
// one draw, whatever the software path left in the method state.
#include "method_pass.h"
#include "terrain_fixture.h"

namespace {

class TerrainDraw : public TerrainTest {};

// A tile is drawn once, as the first pass of its method with that id's pass
// count and flag: a single-texture device's two-pass detail method then
// binds the picture alone, not the picture and the detail on one stage.
TEST_F(TerrainDraw, ATileIsTheFirstPassOfItsMethod) {
  static kxtest::MethodPassFields seen;
  KX_LightMethod[kFlatMethod] = [] {
    seen = kxtest::MethodPassFieldsNow();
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
  for (const auto& c : kxtest::kLeftPasses) {
    SCOPED_TRACE(c.what);
    seen = {};
    kxtest::SetMethodPassFields(c.fields);
    Frame();
    EXPECT_GT(KX_TerrainGlobals.TilesDrawn, 0);
    EXPECT_EQ(seen, (kxtest::MethodPassFields{1, 2, 1}));
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
  }
}

}  // namespace
