// Two-texture rendering methods under test: the frame fixture with a base
// and a second texture, one extra coordinate set, and a square drawn by a
// member registered under an id with its pass count.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "KX_Memory.h"
#include "KX_Texture.h"
#include "frame_fixture.h"

class TwoTextureTest : public FrameTest {
 protected:
  // The frame the squares are drawn over.
  static constexpr D3DCOLOR kBackground = 0xFF204060;

  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartFrames());
    KX_Globals.FogBlendState = 0;
    // Fog far beyond the squares unless a test moves it.
    KX_Settings.FogStart = 500.0f;
    KX_Settings.FogEnd = 1000.0f;
    KX_Settings.FogScale = 1.0f / 500.0f;
    KX_AllocTextures(8);
    KX_SetTextureFormat(16);
  }

  void TearDown() override {
    KX_Globals.FogBlendState = 0;
    KX_Globals.MethodUVSetCount = 0;
    for (float*& s : KX_Globals.MethodUVSets) s = nullptr;
    KX_Globals.MethodPassFlag = 0;
    KX_Settings.FogStart = KX_Settings.FogEnd = KX_Settings.FogScale = 0.0f;
    KX_SetTextureStage(0);
    if (KX_Globals.Textures) KX_DeleteAllTextures();
    FrameTest::TearDown();
  }

  // A 1 x 1 texture of the colour, stamped with the stage.
  static int32_t Texture(const char* name, int32_t stage, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(4));
    const uint8_t texel[4] = {r, g, b, 255};
    std::memcpy(pixels, texel, 4);
    KX_SetTextureStage(stage);
    const int32_t index = KX_AddTexture32(name, pixels, 1, 1);
    KX_SetTextureStage(0);
    return index;
  }

  // A square of the method's material with base and second textures, its
  // corner colours and one extra coordinate set, drawn with the member
  // registered under the id and pass count.
  D3DCOLOR Draw(int32_t id, KX_RenderMethod member, int32_t passes, uint32_t corners, float z = 10.0f) {
    KX_LightMethod[id] = member;
    KX_Globals.MethodTables.PassCount[id] = passes;
    KX_Globals.MethodTables.PassFlag[id] = 0;
    const int32_t m = AddMaterial(id, 255, 255, 255);
    KX_Globals.MaterialTable[m].Texture = base_;
    KX_Globals.MaterialTable[m].StageTextures[0] = second_;
    FrameMesh mesh;
    AddSquare(mesh, m, 0, 0, z / 2, z);
    for (KX_Face& f : mesh.faces)
      for (auto& s : f.Shade) s.Color = corners;
    sets_.assign(12, 0.5f);
    KX_Globals.MethodUVSetCount = 1;
    KX_Globals.MethodUVSets[0] = sets_.data();
    Clear(kBackground);
    KX_NewFrame();
    Queue(mesh);
    KX_RenderFrame();
    KX_Globals.MethodUVSetCount = 0;
    KX_Globals.MethodUVSets[0] = nullptr;
    return Pixel(32, 32);
  }

  // Fog from 5 to 15, so a square at depth 10 is faded halfway (t = 0.5).
  static void FogHalfway() {
    KX_Settings.FogStart = 5.0f;
    KX_Settings.FogEnd = 15.0f;
    KX_Settings.FogScale = 0.1f;
  }
  // The colour blended at alpha 255 x (1 - 0.5) over the background.
  static std::array<int, 3> HalfOverBackground(const int colour[3]) {
    std::array<int, 3> out;
    for (int c = 0; c < 3; ++c) out[c] = (colour[c] + int((kBackground >> (16 - 8 * c)) & 0xFF)) / 2;
    return out;
  }

  static void ExpectNear(D3DCOLOR got, const int want[3], const char* what) {
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(int((got >> (16 - 8 * c)) & 0xFF), want[c], 3) << what << " channel " << c << std::hex << " " << got;
  }

  int32_t base_ = -1, second_ = -1;
  std::vector<float> sets_;
};
