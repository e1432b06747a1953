#include "KX_Frame.h"
#include "KX_Material.h"
#include "engine_blocks.h"
#include "kxp/d3d_test.h"
#include "shadow_fixture.h"

namespace {

constexpr D3DCOLOR kFloor = 0xFF60A0C0;
constexpr uint8_t kShadowAlpha = 128;

// The floor colour under the overlay of the shadow colour (black) at alpha 128.
double Darkened(int channel) { return channel * (1.0 - kShadowAlpha / 255.0); }

// The floor colour unchanged.
#define EXPECT_FLOOR(pixel) EXPECT_LIT((pixel), 0x60, 0xA0, 0xC0)
#define EXPECT_SHADOWED(pixel) EXPECT_LIT((pixel), Darkened(0x60), Darkened(0xA0), Darkened(0xC0))

struct Profile {
  const char* name;
  DWORD stencilCaps;
  int32_t increment;
};

class ShadowPixels : public ShadowTest, public ::testing::WithParamInterface<Profile> {
 protected:
  static inline KXSE_Volume* g_drawn = nullptr;
  static void DrawVolume() { KXSE_RenderShadowVolume(g_drawn); }

  void Begin() {
    profile_.stencilCaps = GetParam().stencilCaps;
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    ASSERT_EQ(KX_Settings.StencilIncrementOp, GetParam().increment);
    UseCamera();
    KXSE_Initialize();
    ASSERT_NE(KX_ShadowEngine_Globals.OverlayEntity, nullptr);
    KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
    KXSE_SetShadowColor(0, 0, 0, kShadowAlpha);
  }

  void TearDown() override {
    g_drawn = nullptr;
    ShadowTest::TearDown();
  }

  // A floor over the whole view at depth z, in the floor colour.
  static void DrawFloor(float z) {
    IDirect3DDevice8* d = KX_Globals.Device;
    struct V {
      float x, y, z;
      DWORD c;
    } quad[4] = {{-40, -40, z, kFloor}, {40, -40, z, kFloor}, {-40, 40, z, kFloor}, {40, 40, z, kFloor}};
    KX_Matrix identity;
    KX_MatrixIdentity(identity);
    KX_SetWorldMatrix(identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  }

  // The floor at z = 100 drawn, a box casting from the light direction L,
  // its volume counted; then the marked pixels darkened.
  void Shade(std::array<float, 3> lo, std::array<float, 3> hi, std::array<float, 3> L, float extrusion) {
    KX_Entity* box = Caster(Box(lo, hi));
    g_drawn = NewVolume();
    KXSE_InitializeEntityVolume(g_drawn, box, KXSE_DYNAMIC | KXSE_FAR_CAP, extrusion);
    KXSE_BuildVolume(g_drawn, L[0], L[1], L[2]);
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    KX_NewFrame();
    DrawFloor(100.0f);
    KXSE_RenderVolumes(DrawVolume);
  }

  // Screen pixel of view point (x, 0).
  static UINT Column(float x) { return UINT(kSize / 2 + x); }
  static BYTE Stencil(float x) { return kxp::d3dtest::ReadStencil(KX_Globals.Device, Column(x), kSize / 2); }
  static D3DCOLOR At(float x) { return Pixel(Column(x), kSize / 2); }
};

// The light comes from +x and towards the viewer (L = (1, 0, -4)): the box at
// depth 60-80 shadows the floor at 100 where x + t meets the box for t in
// [5, 10], that is from x = -18 to x = 3.
TEST_P(ShadowPixels, FloorUnderABoxIsDarkenedWithTheCameraOutsideTheVolume) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  Shade({-8, -8, 60}, {8, 8, 80}, {1, 0, -4}, 100.0f);
  for (float x : {-12.0f, -1.0f}) EXPECT_EQ(Stencil(x), 1) << x;
  for (float x : {-25.0f, 8.0f, 20.0f}) EXPECT_EQ(Stencil(x), 0) << x;
  KXSE_DrawShadow();
  KX_RenderFrame();
  for (float x : {-12.0f, -1.0f}) {
    SCOPED_TRACE(x);
    EXPECT_SHADOWED(At(x));
  }
  for (float x : {-25.0f, 8.0f, 20.0f}) {
    SCOPED_TRACE(x);
    EXPECT_FLOOR(At(x));
  }
}

// The box straddles the near plane (z = -500), so its near cap is clipped:
// the camera is inside the volume, which the depth-fail count survives.
// L = (0.1, 0, -4) and extrusion 200 shadow the floor from x = -23.5 to -6.5.
TEST_P(ShadowPixels, FloorUnderABoxIsDarkenedWithTheCameraInsideTheVolume) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  Shade({-8, -8, -520}, {8, 8, -480}, {0.1f, 0, -4}, 200.0f);
  for (float x : {-20.0f, -10.0f}) EXPECT_EQ(Stencil(x), 1) << x;
  for (float x : {-28.0f, 0.0f, 10.0f}) EXPECT_EQ(Stencil(x), 0) << x;
  KXSE_DrawShadow();
  KX_RenderFrame();
  for (float x : {-20.0f, -10.0f}) {
    SCOPED_TRACE(x);
    EXPECT_SHADOWED(At(x));
  }
  for (float x : {-28.0f, 0.0f, 10.0f}) {
    SCOPED_TRACE(x);
    EXPECT_FLOOR(At(x));
  }
}

// Parts wholly outside the view are not drawn: the volume marks nothing.
TEST_P(ShadowPixels, ACulledPartOutsideTheViewMarksNothing) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KX_Entity* box = Caster(Box({-8, -8, 60}, {8, 8, 80}));
  g_drawn = NewVolume();
  KXSE_InitializeEntityVolume(g_drawn, box, KXSE_DYNAMIC | KXSE_FAR_CAP | KXSE_CULL, 100.0f);
  KXSE_BuildVolume(g_drawn, 1, 0, -4);
  // The engine's view test: a view matrix that puts everything far to the side.
  KX_MatrixIdentity(KX_Globals.ViewMatrix);
  KX_Globals.ViewMatrix[12] = 5000.0f;
  KX_Globals.ViewMatrix[14] = 100.0f;
  IDirect3DDevice8* d = KX_Globals.Device;
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  KX_NewFrame();
  DrawFloor(100.0f);
  KXSE_RenderVolumes(DrawVolume);
  EXPECT_EQ(Stencil(-12.0f), 0);
  KX_Globals.ViewMatrix[12] = 0.0f;  // in view again
  KXSE_RenderVolumes(DrawVolume);
  EXPECT_EQ(Stencil(-12.0f), 1);
  KX_RenderFrame();
}

INSTANTIATE_TEST_SUITE_P(
    Stencil, ShadowPixels,
    ::testing::Values(Profile{"Saturating", D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INCR |
                                                D3DSTENCILCAPS_DECR,
                              D3DSTENCILOP_INCRSAT},
                      Profile{"Wrapping", D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR, D3DSTENCILOP_INCR}),
    [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

using ShadowState = ShadowTest;

TEST_F(ShadowState, DarkeningLeavesBlackAmbientDepthOnStencilOffAndNoLights) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  UseCamera();
  KXSE_Initialize();
  const KX_ShadowEngine_GlobalsRecord& g = KX_ShadowEngine_Globals;
  ASSERT_NE(g.OverlaySprite, nullptr);
  const KX_Material& m = KX_Globals.MaterialTable[g.OverlayMaterial];
  EXPECT_STREQ(m.Name, "overlay sprite");
  EXPECT_EQ(m.Method, 71);
  EXPECT_EQ(m.Alpha, 128.0f);
  EXPECT_EQ(g.LightMode, KXSE_POINT_LIGHT);
  KXSE_SetShadowColor(10, 20, 30, 40);
  EXPECT_EQ(m.Color[0], 10.0f);
  EXPECT_EQ(m.Color[2], 30.0f);
  EXPECT_EQ(m.Alpha, 40.0f);

  AddLight(1, {0, 0, -10});
  AddLight(1, {0, 5, -10});
  KX_Globals.Ambient[0] = 99.0f;
  KX_NewFrame();
  KX_Globals.SceneLights.NumUsed = 2;
  KXSE_DrawShadow();
  KX_RenderFrame();
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 0);
  for (float a : KX_Globals.Ambient) EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
  EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), DWORD(FALSE));
  const KX_Segment& sprite = g.OverlaySprite->Segments[0];
  for (int32_t v = 0; v < sprite.NumVertices; ++v) EXPECT_EQ(sprite.Transformed[v].LitMaterial, 0xFFFF) << v;

  // A second start (the next level) frees the first overlay for its own.
  kxtest::EngineBlocks blocks;
  KXSE_Initialize();
  EXPECT_NE(g.OverlaySprite, nullptr);
  EXPECT_EQ(blocks.Added(), 0);
}

}  // namespace
