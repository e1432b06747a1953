// The world-space debug line: its material, and the line drawn across the
// view in the current colour.
#include "KXGFX.h"
#include "KX_Material.h"
#include "frame_fixture.h"

namespace {

using GfxLine3D = FrameTest;

TEST_F(GfxLine3D, DrawsALineOfTheCurrentColourThroughTheFrame) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  for (int i = 0; i < 16; ++i) KX_Globals.ViewMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
  const float from[3] = {-5, 0, 10}, to[3] = {5, 0, 10};
  KXGFX_SetColor(KXGFX_MakeColor(0, 255, 0));
  Clear();
  KX_NewFrame();
  KXGFX_3DLine(from, to);
  KX_RenderFrame();
  // x = +-5 at depth 10 lies half the half width from the centre; the line
  // runs along y = 32, between two pixel rows.
  auto lit = [](int x, D3DCOLOR colour) {
    return (Pixel(x, 31) & 0xFFFFFF) == colour || (Pixel(x, 32) & 0xFFFFFF) == colour;
  };
  EXPECT_TRUE(lit(20, 0x00FF00));
  EXPECT_TRUE(lit(44, 0x00FF00));
  EXPECT_FALSE(lit(8, 0x00FF00));
  EXPECT_EQ(Pixel(32, 36) & 0xFFFFFF, 0u);
  const int32_t m = KX_FindMaterial("3DLineMat");
  ASSERT_GE(m, 0);
  EXPECT_EQ(KX_Globals.MaterialTable[m].Method, 1);
  EXPECT_EQ(KX_Globals.MaterialTable[m].TwoSided, 1);
  // A second line reuses the material in a new colour.
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  Clear();
  KX_NewFrame();
  KXGFX_3DLine(from, to);
  KX_RenderFrame();
  EXPECT_EQ(KX_FindMaterial("3DLineMat"), m);
  EXPECT_TRUE(lit(32, 0xFF0000));
}

// The line's one face has no extra coordinate sets: whatever sets the
// segment drawn before it left are neither counted nor advanced.
TEST_F(GfxLine3D, ALineCarriesNoCoordinateSetsOfTheSegmentBefore) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  float stale[6] = {};
  KX_Globals.MethodUVSetCount = 2;
  KX_Globals.MethodUVSets[0] = KX_Globals.MethodUVSets[1] = stale;
  const float from[3] = {-5, 0, 10}, to[3] = {5, 0, 10};
  KX_NewFrame();
  KXGFX_3DLine(from, to);
  EXPECT_EQ(KX_Globals.MethodUVSetCount, 0);
  EXPECT_EQ(KX_Globals.MethodUVSets[0], nullptr);
  EXPECT_EQ(KX_Globals.MethodUVSets[1], nullptr);
  KX_RenderFrame();
}

}  // namespace
