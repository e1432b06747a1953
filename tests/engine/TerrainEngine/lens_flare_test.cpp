#include <cstring>

#include "environment_fixture.h"

namespace {

class LensFlare : public EnvironmentTest {
 protected:
  // Two flares and a sun straight below the camera, which looks down: the
  // sun sits at the screen's centre.
  void LoadFlares() {
    WriteAllPieces();
    AskForEverything();
    LevelInfo.BumpWaterWish = LevelInfo.ReflectiveWaterWish = 0;
    std::strcpy(LevelInfo.PlainWaterModel, "");
    std::strcpy(LevelInfo.SkyDomeModelName, "");
    std::strcpy(LevelInfo.SkyPlaneModelName, "");
    SunAt(0, -1000, 0);
    TW_LoadEnvironment();
  }
  static void SunAt(float x, float y, float z) {
    float* s = LevelInfo.Flares.SunOffset;
    s[0] = x, s[1] = y, s[2] = z;
  }
  static float Alpha(int i) { return KX_Globals.MaterialTable[LevelInfo.Flares.Materials[i]].Alpha; }
};

TEST_F(LensFlare, FlaresUpToTheFirstEmptyNameEachWithItsMaterialAndHalfSize) {
  WriteAllPieces();
  TW_LensFlares& f = LevelInfo.Flares;
  std::strcpy(f.TextureNames[0], "flare0.pcx");
  std::strcpy(f.TextureNames[1], "missing.pcx");
  std::strcpy(f.TextureNames[3], "flare0.pcx");
  f.Count = 4;
  KX_CreateLensFlares(&f, "LENSFLARE");
  EXPECT_EQ(f.Count, 2);
  ASSERT_GE(f.Textures[0], 0);
  const KX_Texture& picture = KX_Globals.Textures[f.Textures[0]];
  EXPECT_EQ(f.HalfWidths[0], picture.Width / 2);
  EXPECT_EQ(f.HalfHeights[0], picture.Height / 2);
  EXPECT_EQ(f.HalfWidths[0], 8);
  EXPECT_EQ(KX_FindMaterial("LENSFLARE0"), f.Materials[0]);
  EXPECT_EQ(KX_Globals.MaterialTable[f.Materials[0]].Method, 69);
  ASSERT_NE(f.Entities[0], nullptr);
  // The flare whose picture is missing has nothing, and drawing skips it.
  EXPECT_EQ(f.Entities[1], nullptr);
  EXPECT_EQ(f.Sprites[1], nullptr);
  EXPECT_EQ(f.Materials[1], -1);
  EXPECT_EQ(KX_FindMaterial("LENSFLARE1"), KX_MATERIAL_NOT_FOUND);
  f.Sizes[0] = f.Sizes[1] = 1;
  f.SunOffset[1] = -1000;
  Terrain_Globals.FlareBrightness = 0;
  KX_OpenScreen(1);
  KX_NewFrame();
  TW_SampleSun();
  TW_DrawLensFlares();
  KX_RenderFrame();
  EXPECT_FLOAT_EQ(Terrain_Globals.FlareBrightness, 0.2f);

  KX_FreeLensFlare(&f);
  EXPECT_EQ(f.Entities[0], nullptr);
  EXPECT_EQ(KX_FindMaterial("LENSFLARE0"), KX_MATERIAL_NOT_FOUND);
  EXPECT_LT(KX_FindTexture("flare0.pcx"), 0);
}

TEST_F(LensFlare, FadeInOverFiveFramesAndOutOverTenWhileCovered) {
  LoadFlares();
  Terrain_Globals.FlareBrightness = 0;
  for (int frame = 1; frame <= 5; ++frame) {
    TW_DrawWorld(1.0f);
    EXPECT_NEAR(Terrain_Globals.FlareBrightness, 0.2f * float(frame), 1e-5) << frame;
    // At the centre the intensity is the brightness times 255.
    EXPECT_NEAR(Alpha(0), 255 * Terrain_Globals.FlareBrightness, 0.5f) << frame;
  }
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Terrain_Globals.FlareBrightness, 1.0f);
  // A crate in front of the sun covers it.
  Place(CrateType(), 0, 0);
  for (int frame = 1; frame <= 9; ++frame) {
    TW_DrawWorld(1.0f);
    EXPECT_NEAR(Terrain_Globals.FlareBrightness, 1.0f - 0.1f * float(frame), 1e-5) << frame;
  }
  TW_DrawWorld(1.0f);
  EXPECT_NEAR(Terrain_Globals.FlareBrightness, 0.0f, 1e-5);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Terrain_Globals.FlareBrightness, 0.0f);
}

TEST_F(LensFlare, TheIntensityFallsToZeroAtACornerAndTheSunBehindChangesNothing) {
  LoadFlares();
  const KX_Viewport& vp = KX_Globals.Viewport;
  // Ahead, just past a corner: camera-space x / z and y / z of 1.1.
  SunAt(-550, -500, 550.0005f);
  Terrain_Globals.FlareBrightness = 0.5f;
  TW_DrawWorld(1.0f);
  const float* sun = LevelInfo.Flares.SunView;
  const float sx = sun[0] / sun[2] * vp.HalfWidth + vp.CentreX, sy = vp.CentreY - sun[1] / sun[2] * vp.HalfHeight;
  ASSERT_NEAR(std::fabs(sx - 32), 35.2f, 0.1f);
  ASSERT_NEAR(std::fabs(sy - 32), 35.2f, 0.1f);
  // Outside the viewport the reference is 1, and the pixel read there is 0.
  EXPECT_EQ(Terrain_Globals.FlareReferencePixel, 1u);
  EXPECT_NEAR(Terrain_Globals.FlareBrightness, 0.4f, 1e-5);
  EXPECT_NEAR(Alpha(0), 0.0f, 1.0f);

  SunAt(0, 1000, 0);
  Terrain_Globals.FlareReferencePixel = 0x1234;
  const float before = Terrain_Globals.FlareBrightness;
  KX_Globals.MaterialTable[LevelInfo.Flares.Materials[0]].Alpha = 99;
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Terrain_Globals.FlareBrightness, before);
  EXPECT_EQ(Terrain_Globals.FlareReferencePixel, 0x1234u);
  EXPECT_EQ(Alpha(0), 99.0f);
}

// The sun 12 pixels right of the centre: the flare at line position 1 sits
// on it, the one at -1 as far left of the centre.
TEST_F(LensFlare, ANegativeLinePositionMirrorsTheFlareThroughTheCentre) {
  LoadFlares();
  SunAt(500 * 12.0f / 32.0f, -500, 0.0005f);
  Terrain_Globals.FlareBrightness = 0.8f;
  TW_DrawWorld(1.0f);
  TW_DrawWorld(1.0f);
  EXPECT_NE(Pixel(44, 32), kFog);
  EXPECT_NE(Pixel(20, 32), kFog);
  EXPECT_EQ(Pixel(32, 50), kFog);
  EXPECT_EQ(Pixel(32, 32), kFog);
}

// The pixel comes back as the back buffer stores it: 32 bits, or 5-6-5 on a
// 16-bit screen.
TEST_F(LensFlare, TheBackBufferPixelIsReadAsStored) {
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen);
    if (sixteen) {
      StopWorld();
      profile_.only16BitBackBuffer = true;
      ASSERT_NO_FATAL_FAILURE(StartWorld(64, 64, 64, 64, 0));
    }
    D3DSURFACE_DESC desc{};
    KX_Globals.BackBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Format == D3DFMT_R5G6B5, sixteen);
    KX_OpenScreen(1);
    KX_NewFrame();
    KXGFX_SetColor(KXGFX_MakeColor(0x12, 0x34, 0x56));
    KX_ClearViewport(&KX_Globals.Viewport);
    KX_RenderFrame();
    const uint32_t stored = sixteen ? (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3 : 0x123456;
    EXPECT_EQ(KX_ReadBackBufferPixel(10, 20) & 0xFFFFFF, stored);
    EXPECT_EQ(KX_ReadBackBufferPixel(-1, 20), 0u);
    EXPECT_EQ(KX_ReadBackBufferPixel(64, 20), 0u);
    EXPECT_EQ(KX_ReadBackBufferPixel(10, 64), 0u);
  }
}

}  // namespace
