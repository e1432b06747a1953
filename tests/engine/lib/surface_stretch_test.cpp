// The scaled copy into the 2D destination and the material palette, on
// pixels in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"

namespace {

// A destination of w x h bytes with a wider pitch and a guard row, so that
// writes outside the clip show.
struct Dest {
  int w, h, pitch;
  std::vector<uint8_t> bits;
  Dest(int width, int height, uint8_t fill = 0xEE) : w(width), h(height), pitch(width + 3) {
    bits.assign((size_t)pitch * (h + 1), fill);
    KX_Dest = KX_DestRecord{};
    KX_Dest.Width = w;
    KX_Dest.Height = h;
    KX_SetDest(nullptr);
    KX_Dest.Bits = bits.data();
    KX_Dest.Pitch = pitch;
  }
  uint8_t at(int x, int y) const { return bits[(size_t)y * pitch + x]; }
};

// The cases point the 2D destination at pixels of their own; it is put back
// as it was, so no later test finds it pointing at freed memory.
class SurfaceStretch : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = KX_Dest; }
  void TearDown() override { KX_Dest = saved_; }

 private:
  KX_DestRecord saved_{};
};

TEST_F(SurfaceStretch, SetDestResetsTheClipToTheWholeSurface) {
  KX_Dest.Width = 64;
  KX_Dest.Height = 32;
  KX_Dest.ClipLeft = 5;
  KX_SetDest(nullptr);
  EXPECT_EQ(KX_Dest.ClipLeft, 0);
  EXPECT_EQ(KX_Dest.ClipTop, 0);
  EXPECT_EQ(KX_Dest.ClipRight, 63);
  EXPECT_EQ(KX_Dest.ClipBottom, 31);
}

TEST_F(SurfaceStretch, DoublingRepeatsEverySourcePixelInABlock) {
  Dest d(6, 6);
  const uint8_t src[2][2] = {{1, 2}, {3, 4}};
  KX_StretchBitsToDest(0, 0, 3, 3, &src[0][0], 2, 2, 2, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.at(x, y), src[y / 2][x / 2]) << x << "," << y;
  EXPECT_EQ(d.at(4, 0), 0xEE);
  EXPECT_EQ(d.at(0, 4), 0xEE);
}

TEST_F(SurfaceStretch, ShrinkingStepsOverSourcePixels) {
  Dest d(4, 4);
  // 4 x 1 into 2 x 1: steps of 2 source pixels.
  const uint8_t src[4] = {10, 11, 12, 13};
  KX_StretchBitsToDest(1, 1, 2, 1, src, 4, 4, 1, 0);
  EXPECT_EQ(d.at(1, 1), 10);
  EXPECT_EQ(d.at(2, 1), 12);
  EXPECT_EQ(d.at(3, 1), 0xEE);
}

TEST_F(SurfaceStretch, ClippedCopyKeepsTheSourceMapping) {
  const uint8_t src[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  Dest full(8, 4);
  KX_StretchBitsToDest(0, 0, 7, 3, &src[0][0], 4, 4, 2, 0);
  std::vector<uint8_t> expected = full.bits;

  Dest clipped(8, 4);
  KX_Dest.ClipLeft = 3;
  KX_Dest.ClipTop = 1;
  KX_Dest.ClipRight = 6;
  KX_Dest.ClipBottom = 2;
  KX_StretchBitsToDest(0, 0, 7, 3, &src[0][0], 4, 4, 2, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x <= 6 && y >= 1 && y <= 2;
      EXPECT_EQ(clipped.at(x, y), inside ? expected[(size_t)y * full.pitch + x] : 0xEE) << x << "," << y;
    }
  }
  // A target that starts left of the clip and ends on its edge draws nothing.
  Dest none(8, 4);
  KX_Dest.ClipLeft = 4;
  KX_StretchBitsToDest(0, 0, 4, 3, &src[0][0], 4, 4, 2, 0);
  EXPECT_EQ(none.at(4, 0), 0xEE);
}

TEST_F(SurfaceStretch, TargetsOutsideTheSurfaceStayInsideIt) {
  Dest d(4, 4);
  // A clip rectangle larger than the surface is held to the surface.
  KX_Dest.ClipRight = 100;
  KX_Dest.ClipBottom = 100;
  KX_Dest.ClipLeft = -50;
  const uint8_t src[1] = {9};
  KX_StretchBitsToDest(-10, -10, 20, 20, src, 1, 1, 1, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.at(x, y), 9);
  // The guard row and the bytes past each row are untouched.
  for (int x = 0; x < d.pitch; ++x) EXPECT_EQ(d.at(x, 4), 0xEE);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(d.at(4, y), 0xEE);
}

TEST_F(SurfaceStretch, TransparentSkipsIndexZero) {
  Dest d(2, 2, 7);
  const uint8_t src[2][2] = {{0, 1}, {2, 0}};
  KX_StretchBitsToDest(0, 0, 1, 1, &src[0][0], 2, 2, 2, 1);
  EXPECT_EQ(d.at(0, 0), 7);
  EXPECT_EQ(d.at(1, 0), 1);
  EXPECT_EQ(d.at(0, 1), 2);
  EXPECT_EQ(d.at(1, 1), 7);
  KX_StretchBitsToDest(0, 0, 1, 1, &src[0][0], 2, 2, 2, 0);
  EXPECT_EQ(d.at(0, 0), 0);
}

// The palette's tables and numbers are the engine's own globals: each case
// starts from them as the program found them and puts them back, with the
// materials it made freed.
class SurfaceStretchPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(colours_, MaterialColors, sizeof colours_);
    std::memcpy(textures_, MaterialColorTextures, sizeof textures_);
    std::memcpy(envMaps_, MaterialColorEnvMaps, sizeof envMaps_);
    count_ = NumMaterialColors;
    baseNumber_ = KX_BaseMaterialNumber;
    baseColour_ = KX_BaseMaterialColor;
    KX_AllocMaterials(0);
  }
  void TearDown() override {
    KX_DeleteAllMaterials();
    std::memcpy(MaterialColors, colours_, sizeof colours_);
    std::memcpy(MaterialColorTextures, textures_, sizeof textures_);
    std::memcpy(MaterialColorEnvMaps, envMaps_, sizeof envMaps_);
    NumMaterialColors = count_;
    KX_BaseMaterialNumber = baseNumber_;
    KX_BaseMaterialColor = baseColour_;
  }

 private:
  uint8_t colours_[KX_MATERIAL_COLORS][3];
  int32_t textures_[KX_MATERIAL_COLORS];
  int32_t envMaps_[KX_MATERIAL_COLORS];
  int32_t count_ = 0, baseNumber_ = 0, baseColour_ = 0;
};

TEST_F(SurfaceStretchPalette, NoRegisteredColourMakesOneWhiteMaterialAndAGreyRamp) {
  KX_CreateMaterialPalette();
  EXPECT_EQ(NumMaterialColors, 1);
  ASSERT_GE(KX_Globals.MaterialCount, 2);
  const KX_Material& m = KX_Globals.MaterialTable[0];
  EXPECT_EQ(m.Method, 5);
  EXPECT_EQ(m.Texture, 0);
  EXPECT_EQ(m.Color[0], 252.0f);
  EXPECT_EQ(m.Color[2], 252.0f);
  EXPECT_EQ(m.Alpha, 255.0f);
  EXPECT_EQ(m.PaletteShades, 253);
  EXPECT_EQ(m.PaletteBase, 0);
  EXPECT_EQ(m.BumpMatrix[0], 1.0f);
  EXPECT_EQ(m.BumpMatrix[1], 0.0f);
  EXPECT_EQ(m.BumpMatrix[3], 1.0f);
  EXPECT_EQ(m.BumpScale, 1.0f);
  EXPECT_EQ(MaterialColors[0][0], 0);
  EXPECT_EQ(MaterialColors[128][1], (uint8_t)(63.0f * 128 / 255));
  EXPECT_EQ(MaterialColors[254][2], 62);
}

TEST_F(SurfaceStretchPalette, RegisteredColoursGetMethodsAndRamps) {
  const uint8_t colours[3][3] = {{63, 0, 0}, {0, 40, 0}, {10, 20, 30}};
  memcpy(MaterialColors, colours, sizeof colours);
  NumMaterialColors = 3;
  MaterialColorTextures[1] = 7;
  MaterialColorEnvMaps[2] = 9;
  KX_CreateMaterialPalette();
  const int n = 255 / 3;
  const KX_Material* t = KX_Globals.MaterialTable;
  EXPECT_EQ(t[0].Method, 5);
  EXPECT_EQ(t[1].Method, 45);
  EXPECT_EQ(t[1].Texture, 7);
  EXPECT_EQ(t[2].Method, 8);
  EXPECT_EQ(t[2].Texture, 9);
  EXPECT_EQ(t[2].EnvMap[0], 1);
  EXPECT_EQ(t[2].EnvAxis[0], 2);
  // Each material keeps its registered colour though the ramps overwrite
  // the table.
  EXPECT_EQ(t[1].Color[1], 160.0f);
  EXPECT_EQ(t[2].Color[2], 120.0f);
  EXPECT_EQ(t[1].PaletteBase, n);
  EXPECT_EQ(t[2].PaletteShades, n - 2);
  // Ramp of colour 1 from black: entry n + j = colour * j / n.
  EXPECT_EQ(MaterialColors[n][1], 0);
  EXPECT_EQ(MaterialColors[n + 42][1], (uint8_t)(40.0f * 42 / n));
  EXPECT_EQ(MaterialColors[2 * n + 84][2], (uint8_t)(30.0f * 84 / n));
}

TEST_F(SurfaceStretchPalette, TheMaterialTableGrowsAsOftenAsNeeded) {
  KX_BaseMaterialNumber = 350;
  KX_MakePaletteMaterial(0, 10, 63, 63, 63);
  ASSERT_GE(KX_Globals.MaterialCount, 352);
  EXPECT_EQ(KX_Globals.MaterialTable[350].Color[0], 252.0f);
  EXPECT_EQ(KX_Globals.MaterialTable[350].PaletteShades, 8);
}

}  // namespace
