// The stage layouts of the engine's bump methods: base times diffuse with a
// bump map perturbing a third stage that adds or modulates, a bump map
// perturbing projected coordinates, and how validation counts such stages.
#include "d3d_fixture.h"

namespace {

class BumpLayouts : public D3DTest {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    // Across u: red, green, blue, white.
    strip_ = RowTexture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    base_ = SolidTexture(D3DFMT_X8R8G8B8, 2, 2, {20, 50, 100, 255});  // B, G, R, X
    bump_ = SolidTexture(D3DFMT_V8U8, 2, 2, {0x7F, 0x00});           // du = +1, dv = 0
    ASSERT_TRUE(strip_ && base_ && bump_);
  }
  void TearDown() override {
    for (DWORD s = 0; s < 3; ++s) dev->SetTexture(s, nullptr);
    for (IDirect3DTexture8* t : {strip_, base_, bump_})
      if (t) t->Release();
    D3DTest::TearDown();
  }

  // Stage s: op of arg1 and arg2, alpha off.
  void Stage(DWORD s, DWORD op, DWORD arg1, DWORD arg2) {
    dev->SetTextureStageState(s, D3DTSS_COLOROP, op);
    dev->SetTextureStageState(s, D3DTSS_COLORARG1, arg1);
    dev->SetTextureStageState(s, D3DTSS_COLORARG2, arg2);
    dev->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }

  // Base x diffuse at stage 0, the bump map at stage 1 shifting u by m00,
  // the strip at stage 2 combined by op; every stage reads set 0.
  void ThreeStages(DWORD op, float m00) {
    dev->SetTexture(0, base_);
    dev->SetTexture(1, bump_);
    dev->SetTexture(2, strip_);
    Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    Stage(1, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, F2DW(m00));
    Stage(2, op, D3DTA_TEXTURE, D3DTA_CURRENT);
    dev->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (DWORD s = 0; s < 3; ++s) dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
  }

  IDirect3DTexture8 *strip_ = nullptr, *base_ = nullptr, *bump_ = nullptr;
};

// At u ~ 0.07 the strip is red; the bump shifts it a quarter on, to green.
TEST_F(BumpLayouts, ThreeStagesAddOrModulateThePerturbedTexture) {
  const struct {
    DWORD op;
    float m00;
    D3DCOLOR want;
  } cases[] = {
      {D3DTOP_ADD, 0.0f, 0xFF3214},         // base + red
      {D3DTOP_ADD, 0.25f, 0x64FF14},        // base + green
      {D3DTOP_MODULATE2X, 0.25f, 0x006400},  // 2 x base x green
      {D3DTOP_MODULATE, 0.25f, 0x003200},
  };
  for (const auto& c : cases) {
    ThreeStages(c.op, c.m00);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    Quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_RGB(Pixel(4, 4), c.want) << "op " << c.op << " m00 " << c.m00;
  }
  DWORD passes = 0;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
}

// A device of three blend stages and two textures at once.
class BumpLayoutsThreeStage : public BumpLayouts {
 protected:
  void SetUp() override {
    kxp::d3dtest::SetCapsProfile(kxp::d3dtest::ThreeStageCapsProfile());
    BumpLayouts::SetUp();
  }
};

// A three-stage device cannot bind the layout's third texture; without it
// the three stages validate.
TEST_F(BumpLayoutsThreeStage, RefusesAThirdTexture) {
  ThreeStages(D3DTOP_ADD, 0.25f);
  DWORD passes = 7;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
  EXPECT_EQ(passes, 0u);
  dev->SetTexture(2, nullptr);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
}

// The bump map at stage 0 shifts stage 1, whose coordinates are the
// camera-space position through its texture matrix, divided by the third.
TEST_F(BumpLayouts, BumpShiftsAProjectedStage) {
  struct V {
    float x, y, z, u, v;
  } quad[4] = {{-1, 1, .5f, 0, 0}, {1, 1, .5f, 1, 0}, {-1, -1, .5f, 0, 1}, {1, -1, .5f, 1, 1}};
  // (s, t, q) = (x + 1, 1 - y, 4z): u = (x + 1) / 2 at z = 0.5.
  const D3DMATRIX m = {{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 4, 0, 1, 1, 0, 1}}};
  dev->SetTransform(D3DTS_TEXTURE1, &m);
  dev->SetTexture(0, bump_);
  dev->SetTexture(1, strip_);
  Stage(0, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
  Stage(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
  const struct {
    float m00;
    UINT x;
    D3DCOLOR want;
  } cases[] = {
      {0.0f, 4, 0xFF0000},    // u ~ 0.07: red
      {0.0f, 40, 0x0000FF},   // u ~ 0.63: blue
      {0.25f, 4, 0x00FF00},   // shifted a quarter after the divide: green
      {0.25f, 40, 0xFFFFFF},  // and blue becomes white
  };
  for (const auto& c : cases) {
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F2DW(c.m00));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_RGB(Pixel(c.x, 32), c.want) << "m00 " << c.m00 << " x " << c.x;
  }
}

}  // namespace
