// The preparation of materials drawn with their pixel shaders.
#include <cstring>

#include "KX_MethodPixelShader.h"
#include "frame_fixture.h"

namespace {

using MethodPixelShader = FrameTest;

// Copies the bits instead of converting the number, because the device stores float stage states
// in a DWORD: 0x3E800000 comes back as 0.25, where a cast would give about 1.05e9.
float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, sizeof f);
  return f;
}

TEST_F(MethodPixelShader, EnvironmentStagesBlendingAndBumpMatrices) {
  // A fatal failure inside a helper only leaves that helper, so this wrapper ends the test before
  // the device is used.
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const int32_t m = AddMaterial(5, 255, 255, 255);
  KX_Material& material = KX_Globals.MaterialTable[m];
  material.EnvMap[1] = 1;
  material.EnvAxis[1] = 2;
  // Four different values, so that exchanging the 01 and 10 entries would fail the checks below.
  const float bump[4] = {0.25f, -0.5f, 0.75f, 1.5f};
  std::memcpy(material.BumpMatrix, bump, sizeof bump);
  material.BumpScale = 2.0f;
  KX_Globals.MethodMaterial = &material;
  // A leftover state number; the -1 expected later shows that the call itself dropped it.
  KX_Globals.LastMethodState = 12;
  IDirect3DDevice8* d = KX_Globals.Device;
  // Index 7 is none of the results expected after the call with 1, so a stage that was skipped can
  // be told from one that was written.
  for (DWORD s = 0; s < 4; ++s) d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 7);

  KX_RenderMethodPixelShader(0);
  EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 7u);  // no coordinates generated without texgen

  KX_RenderMethodPixelShader(1);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, &material);
  EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
  EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACENORMAL | 1));
  EXPECT_EQ(StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
  EXPECT_EQ(StageState(3, D3DTSS_TEXCOORDINDEX), 3u);
  D3DMATRIX axis2{};
  d->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 1), &axis2);
  EXPECT_EQ(axis2.m[1][1], -0.5f);  // v = 0.5 - 0.5 ny
  EXPECT_EQ(axis2.m[2][2], 0.5f);
  // With SRCALPHA and ONE the source is scaled by its alpha and added to the whole frame colour.
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  for (DWORD s : {0u, 1u, 2u}) {
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVMAT00)), bump[0]);
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVMAT01)), bump[1]);
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVMAT10)), bump[2]);
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVMAT11)), bump[3]);
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVLSCALE)), 2.0f);
    EXPECT_EQ(AsFloat(StageState(s, D3DTSS_BUMPENVLOFFSET)), 0.0f);
  }
}

}  // namespace
