// Texture stage operations and arguments, blending, depth, stencil and alpha
// test, checked against colours computed here.
#include <algorithm>
#include <cmath>
#include <functional>

#include "d3d_fixture.h"

namespace {

// Draws quads with a known vertex colour through the Direct3D 8 fixed-function pixel stages, reads
// single pixels back and compares them with colours worked out in floats on the CPU. FromArgb
// splits the packed constants into fractions, the tests apply the formula they expect, and ToRgb
// clamps and packs the result for the comparison. Render and stage states stay on the device
// between draws, so a table case sets the states it varies and clears the target before it draws.
// One test draws nothing: it checks what ValidateDevice answers as the caps profile is narrowed.
struct C4 {
  float r, g, b, a;
};
// Dividing by 255 gives the exact fraction of the stored byte: 0x80 becomes 128 / 255, about
// 0.502, not 0.5. The rounded values noted beside the constants are for reading only; expected
// colours are computed from these fractions.
C4 FromArgb(DWORD c) {
  return {((c >> 16) & 0xff) / 255.f, ((c >> 8) & 0xff) / 255.f, (c & 0xff) / 255.f, (c >> 24) / 255.f};
}
// Clamping happens here, once, so the formulas may leave the range 0 to 1: a sum of 1.3 packs as
// 0xFF and a difference of -0.8 as 0x00. Adding 0.5 before the cast rounds to the nearest byte.
// Alpha is dropped, so callers may put anything in it.
DWORD ToRgb(C4 c) {
  auto q = [](float f) { return (DWORD)(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  return (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

// The colour channels differ within each constant and between the three, so an operation that
// swaps channels or takes the wrong argument gives a different result. The three alphas differ
// too, which tells the alpha-driven blends apart.
constexpr DWORD kTex = 0x99CC6633;   // a 0.6, r 0.8, g 0.4, b 0.2
constexpr DWORD kDif = 0x808040FF;   // a 0.5, r 0.5, g 0.25, b 1.0
constexpr DWORD kFac = 0x40339966;   // a 0.25, r 0.2, g 0.6, b 0.4

}  // namespace

class D3DStagesTest : public D3DTest {
 protected:
  // The base opens the device first, because creating and binding the texture needs it.
  void SetUp() override {
    D3DTest::SetUp();
    SetTextureAndFactor();
  }
  // Stage 0 samples a 2 x 2 texture of kTex; the texture factor is kFac.
  void SetTextureAndFactor() {
    // Copied as it lies in little-endian memory, the value gives the bytes 33 66 CC 99, which is
    // the blue, green, red, alpha order of D3DFMT_A8R8G8B8.
    DWORD t = kTex;
    std::vector<uint8_t> texel(4);
    std::memcpy(texel.data(), &t, 4);
    // This overwrites the pointer without releasing the old texture, so a test that calls the
    // method again must release tex first.
    tex = SolidTexture(D3DFMT_A8R8G8B8, 2, 2, texel);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, kFac);
  }
  // The fixture's own reference goes before the base tears down; the test for null covers a set-up
  // that never got as far as making the texture.
  void TearDown() override {
    if (tex) tex->Release();
    D3DTest::TearDown();
  }
  // Sets up stage 0's colour operation, draws one quad over the target with diffuse kDif and
  // returns the centre pixel without its alpha. Stage 0's alpha operation is left as it was. arg0
  // matters only to the operations with three arguments, MULTIPLYADD and LERP.
  DWORD DrawWith(DWORD op, DWORD arg1, DWORD arg2, DWORD arg0 = D3DTA_CURRENT) {
    // Clearing to black keeps an earlier case's colour from passing for this one if the quad fails
    // to draw.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, op);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, arg1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, arg2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG0, arg0);
    Quad(0, 0, 64, 64, kDif);
    return Pixel(32, 32) & 0xFFFFFF;
  }
  // Holds one reference owned by the fixture, separate from the binding on stage 0.
  IDirect3DTexture8* tex = nullptr;
};

// The fixture of this file, so a filter on its suite selects this file.
class D3DStagesStatesTest : public D3DTest {};

// Texture is argument 1 and diffuse argument 2 throughout, so the order matters for SUBTRACT and
// the blends. MODULATE, for example, gives red 0.8 x 0.5 = 0.4, green 0.4 x 0.25 = 0.1 and blue
// 0.2 x 1.0 = 0.2. BLENDCURRENTALPHA expects the diffuse alpha, since in stage 0 the current
// colour is the diffuse one.
TEST_F(D3DStagesTest, EveryColourOperation) {
  C4 T = FromArgb(kTex), D = FromArgb(kDif), F = FromArgb(kFac);
  // Applies a formula to red, green and blue separately. Formulas that need an alpha capture it
  // from T, D or F, as the two parameters carry colour channels only.
  auto each = [](C4 a, C4 b, const std::function<float(float, float)>& f) {
    return C4{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), 1};
  };
  // The wanted colour is stored unclamped: ADD wants red 0.8 + 0.5 = 1.3 and SUBTRACT wants blue
  // 0.2 - 1.0 = -0.8, which ToRgb turns into 1 and 0.
  struct Case {
    DWORD op;
    C4 want;
  } cases[] = {
      {D3DTOP_SELECTARG1, T},
      {D3DTOP_SELECTARG2, D},
      {D3DTOP_MODULATE, each(T, D, [](float a, float b) { return a * b; })},
      {D3DTOP_MODULATE2X, each(T, D, [](float a, float b) { return 2 * a * b; })},
      {D3DTOP_MODULATE4X, each(T, D, [](float a, float b) { return 4 * a * b; })},
      {D3DTOP_ADD, each(T, D, [](float a, float b) { return a + b; })},
      {D3DTOP_ADDSIGNED, each(T, D, [](float a, float b) { return a + b - 0.5f; })},
      {D3DTOP_ADDSIGNED2X, each(T, D, [](float a, float b) { return 2 * (a + b - 0.5f); })},
      {D3DTOP_SUBTRACT, each(T, D, [](float a, float b) { return a - b; })},
      {D3DTOP_ADDSMOOTH, each(T, D, [](float a, float b) { return a + b - a * b; })},
      {D3DTOP_BLENDDIFFUSEALPHA, each(T, D, [&](float a, float b) { return a * D.a + b * (1 - D.a); })},
      {D3DTOP_BLENDTEXTUREALPHA, each(T, D, [&](float a, float b) { return a * T.a + b * (1 - T.a); })},
      {D3DTOP_BLENDFACTORALPHA, each(T, D, [&](float a, float b) { return a * F.a + b * (1 - F.a); })},
      {D3DTOP_BLENDTEXTUREALPHAPM, each(T, D, [&](float a, float b) { return a + b * (1 - T.a); })},
      {D3DTOP_BLENDCURRENTALPHA, each(T, D, [&](float a, float b) { return a * D.a + b * (1 - D.a); })},
      {D3DTOP_MODULATEALPHA_ADDCOLOR, each(T, D, [&](float a, float b) { return a + T.a * b; })},
      {D3DTOP_MODULATECOLOR_ADDALPHA, each(T, D, [&](float a, float b) { return a * b + T.a; })},
      {D3DTOP_MODULATEINVALPHA_ADDCOLOR, each(T, D, [&](float a, float b) { return (1 - T.a) * b + a; })},
      {D3DTOP_MODULATEINVCOLOR_ADDALPHA, each(T, D, [&](float a, float b) { return (1 - a) * b + T.a; })},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(ColourNear(DrawWith(c.op, D3DTA_TEXTURE, D3DTA_DIFFUSE), ToRgb(c.want))) << "op " << c.op;
  // The dot product works on channels shifted by a half and puts one number in all three outputs,
  // so it does not fit the per-channel helper. Here the sum is about 0 + 0.025 - 0.15 = -0.125;
  // times 4 it is -0.5, which clamps to black.
  float dot = std::clamp(4 * ((T.r - .5f) * (D.r - .5f) + (T.g - .5f) * (D.g - .5f) + (T.b - .5f) * (D.b - .5f)),
                         0.f, 1.f);
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE), ToRgb({dot, dot, dot, 1})));
  // Argument 0 is the addend: red is 0.2 + 0.8 x 0.5 = 0.6.
  C4 ma = each(T, D, [](float a, float b) { return a * b; });
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR),
                         ToRgb({F.r + ma.r, F.g + ma.g, F.b + ma.b, 1})));
  // Argument 0 is the weight of argument 1, channel by channel: red is 0.2 x 0.8 + 0.8 x 0.5 =
  // 0.56 and green 0.6 x 0.4 + 0.4 x 0.25 = 0.34.
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR),
                         ToRgb({F.r * T.r + (1 - F.r) * D.r, F.g * T.g + (1 - F.g) * D.g,
                                F.b * T.b + (1 - F.b) * D.b, 1})));
}

// SELECTARG1 passes its argument through untouched, so the pixel shows what the argument and its
// modifier evaluate to.
TEST_F(D3DStagesTest, ArgumentsAndModifiers) {
  C4 T = FromArgb(kTex), D = FromArgb(kDif), F = FromArgb(kFac);
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE), ToRgb(F)));
  // No stage precedes stage 0, so CURRENT there reads the diffuse colour.
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_DIFFUSE), ToRgb(D)));
  // The complement is taken per channel: 0.8, 0.4, 0.2 becomes 0.2, 0.6, 0.8.
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE),
                         ToRgb({1 - T.r, 1 - T.g, 1 - T.b, 1})));
  // The texture's alpha of 0.6 is copied into all three channels, giving the grey 0x999999.
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE),
                         ToRgb({T.a, T.a, T.a, 1})));
  // Specular from the vertex: none given, so black.
  EXPECT_TRUE(ColourNear(DrawWith(D3DTOP_SELECTARG1, D3DTA_SPECULAR, D3DTA_DIFFUSE), 0));
}

TEST_F(D3DStagesTest, TwoStagesTempAndAlpha) {
  // The texture belongs to the device about to be closed, and SetTextureAndFactor will overwrite
  // the pointer with one made on the new device.
  tex->Release();
  Close();
  // The target needs an alpha channel here, because the test also reads back the alpha that stage
  // 1 produces.
  Open(64, 64, D3DFMT_D24S8, D3DFMT_A8R8G8B8);
  SetTextureAndFactor();
  C4 T = FromArgb(kTex), D = FromArgb(kDif), F = FromArgb(kFac);
  // Stage 0 writes texture x diffuse to temp, stage 1 adds temp to tfactor.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // With the result sent to TEMP, CURRENT still holds the diffuse colour when stage 1 starts. A
  // stage 1 that read CURRENT instead of TEMP would give red 0.5 + 0.2 = 0.7 rather than 0.6.
  dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Stage 1 keeps the default result register, CURRENT, which is what reaches the target after the
  // last active stage.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  // Alpha takes its own path: stage 1 picks the factor's 0x40, so the product of alphas from stage
  // 0 must not show up in the pixel.
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  Quad(0, 0, 64, 64, kDif);
  D3DCOLOR got = Pixel(10, 10);
  // Red is 0.4 + 0.2 = 0.6, green 0.1 + 0.6 = 0.7 and blue 0.2 + 0.4 = 0.6; none of them clamps.
  EXPECT_TRUE(ColourNear(got & 0xFFFFFF, ToRgb({T.r * D.r + F.r, T.g * D.g + F.g, T.b * D.b + F.b, 1})));
  EXPECT_NEAR((int)(got >> 24), (int)(F.a * 255 + 0.5f), 2);
  DWORD passes = 0;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
}

// The same device is asked again after each change of profile, so the answer must come from the
// profile in force at the call, not from one remembered when the device was opened.
TEST_F(D3DStagesTest, ValidateDeviceFollowsTheProfile) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTexture(1, tex);
  DWORD passes = 0;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  auto p = kxp::d3dtest::CurrentCapsProfile();
  // Two stages have textures bound, which is one more than this profile allows.
  p.maxSimultaneousTextures = 1;
  kxp::d3dtest::SetCapsProfile(p);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
  // Both operations stay active; only the second texture goes. The limit therefore counts bound
  // textures, not stages.
  dev->SetTexture(1, nullptr);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  // Stage 1 still uses ADD, so taking away that one capability bit is enough to refuse the set-up.
  p.textureOpCaps &= ~D3DTEXOPCAPS_ADD;
  kxp::d3dtest::SetCapsProfile(p);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
  p = kxp::d3dtest::CurrentCapsProfile();
  // This mask has the ADD bit set again, so the operations no longer stand in the way and the
  // refusal must come from stage 0's A8R8G8B8 texture, which the format list leaves out.
  p.textureOpCaps = 0x03FFFFFF;
  p.textureFormats = {D3DFMT_R5G6B5};
  kxp::d3dtest::SetCapsProfile(p);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_WRONGTEXTUREFORMAT);
  EXPECT_EQ(passes, 0u);
}

// On an X8R8G8B8 target destination alpha reads as one; an A8R8G8B8 target
// keeps the alpha it was cleared to (0x40 here), which the DESTALPHA,
// INVDESTALPHA and SRCALPHASAT factors must use.
TEST_F(D3DStagesStatesTest, EveryBlendFactor) {
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    SCOPED_TRACE(target == D3DFMT_A8R8G8B8 ? "A8R8G8B8 target" : "X8R8G8B8 target");
    Close();
    // A fatal failure inside Open returns from Open alone; the wrapper ends this test too, before
    // it draws on a device that is not there.
    ASSERT_NO_FATAL_FAILURE(Open(64, 64, D3DFMT_D24S8, target));
    CheckEveryBlendFactor(target == D3DFMT_A8R8G8B8);
  }
}

// Tries source and destination factors in pairs and expects source x source factor + destination x
// destination factor, clamped. The flag says whether the open target stores alpha, and must match
// it, since it decides the destination alpha the expected colours use.
void D3DTest::CheckEveryBlendFactor(bool targetHasAlpha) {
  const DWORD kDst = targetHasAlpha ? 0x40336699u : 0xFF336699u, kSrc = 0x99CC4422;  // src alpha 0.6
  C4 S = FromArgb(kSrc), Dd = FromArgb(kDst);
  if (!targetHasAlpha) Dd.a = 1.f;
  // Gives the expected multiplier per channel for a blend factor, from the quad's colour and the
  // cleared colour.
  auto factor = [&](DWORD f, bool src) -> C4 {
    switch (f) {
      case D3DBLEND_ZERO: return {0, 0, 0, 0};
      case D3DBLEND_ONE: return {1, 1, 1, 1};
      case D3DBLEND_SRCCOLOR: return S;
      case D3DBLEND_INVSRCCOLOR: return {1 - S.r, 1 - S.g, 1 - S.b, 1 - S.a};
      case D3DBLEND_SRCALPHA: return {S.a, S.a, S.a, S.a};
      case D3DBLEND_INVSRCALPHA: return {1 - S.a, 1 - S.a, 1 - S.a, 1 - S.a};
      case D3DBLEND_DESTALPHA: return {Dd.a, Dd.a, Dd.a, Dd.a};
      case D3DBLEND_INVDESTALPHA: return {1 - Dd.a, 1 - Dd.a, 1 - Dd.a, 1 - Dd.a};
      case D3DBLEND_DESTCOLOR: return Dd;
      case D3DBLEND_INVDESTCOLOR: return {1 - Dd.r, 1 - Dd.g, 1 - Dd.b, 1 - Dd.a};
      case D3DBLEND_SRCALPHASAT: {
        // With stored alpha 0.25 this is min(0.6, 0.75) = 0.6; on a target without alpha it is
        // min(0.6, 0) = 0, so the source adds nothing.
        float f2 = std::min(S.a, 1 - Dd.a);
        return {f2, f2, f2, 1};
      }
      default: (void)src; return {0, 0, 0, 0};
    }
  };
  // The stage hands the vertex colour and its alpha straight to the blender, making kSrc the
  // source colour.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The factors are consecutive enum values, so counting visits them in turn. SRCALPHASAT, the
  // last, is tried as a source factor only.
  for (DWORD sf = D3DBLEND_ZERO; sf <= D3DBLEND_SRCALPHASAT; ++sf) {
    for (DWORD df = D3DBLEND_ZERO; df <= D3DBLEND_INVDESTCOLOR; ++df) {
      // The previous pair blended into the target, so the known destination colour has to be put
      // back each time.
      dev->Clear(0, nullptr, D3DCLEAR_TARGET, kDst, 1.f, 0);
      dev->SetRenderState(D3DRS_SRCBLEND, sf);
      dev->SetRenderState(D3DRS_DESTBLEND, df);
      Quad(0, 0, 64, 64, kSrc);
      C4 a = factor(sf, true), b = factor(df, false);
      // For SRCALPHA with INVSRCALPHA, red is 0.8 x 0.6 + 0.2 x 0.4 = 0.56.
      C4 want{S.r * a.r + Dd.r * b.r, S.g * a.g + Dd.g * b.g, S.b * a.b + Dd.b * b.b, 1};
      EXPECT_TRUE(ColourNear(Pixel(5, 5) & 0xFFFFFF, ToRgb(want))) << "src " << sf << " dst " << df;
    }
  }
  // The two shorthand factors.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, kDst, 1.f, 0);
  // This one value sets both factors. DESTBLEND still holds INVDESTCOLOR from the loop, so the
  // expected colour comes out only if that setting is overridden.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
  Quad(0, 0, 64, 64, kSrc);
  EXPECT_TRUE(ColourNear(Pixel(5, 5) & 0xFFFFFF,
                         ToRgb({S.r * S.a + Dd.r * (1 - S.a), S.g * S.a + Dd.g * (1 - S.a),
                                S.b * S.a + Dd.b * (1 - S.a), 1})));
}

// A blue quad lays down depth 0.5, then a red one is drawn at the case's depth: red means the
// comparison passed, blue that it failed. The new depth stands on the left, so LESS passes for
// 0.25 against 0.5.
TEST_F(D3DStagesStatesTest, DepthFunctions) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct Case {
    DWORD func;
    float z;
    bool passes;
  } cases[] = {{D3DCMP_NEVER, 0.25f, false},   {D3DCMP_LESS, 0.25f, true},      {D3DCMP_LESS, 0.5f, false},
               {D3DCMP_EQUAL, 0.5f, true},     {D3DCMP_EQUAL, 0.75f, false},    {D3DCMP_LESSEQUAL, 0.5f, true},
               {D3DCMP_GREATER, 0.75f, true},  {D3DCMP_GREATER, 0.5f, false},   {D3DCMP_NOTEQUAL, 0.5f, false},
               {D3DCMP_NOTEQUAL, 0.25f, true}, {D3DCMP_GREATEREQUAL, 0.5f, true}, {D3DCMP_ALWAYS, 0.9f, true}};
  for (const auto& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    // ALWAYS lets the blue quad through whatever function the previous case left behind.
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Quad(0, 0, 64, 64, 0xFF0000FF, 0.5f);
    dev->SetRenderState(D3DRS_ZFUNC, c.func);
    Quad(0, 0, 64, 64, 0xFFFF0000, c.z);
    EXPECT_RGB(Pixel(8, 8), c.passes ? 0xFF0000 : 0x0000FF) << "func " << c.func << " z " << c.z;
  }
  // Depth writes off: a nearer quad drawn after does not block a later one.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // The blue quad passes against 1.0 but leaves 1.0 stored, so green at 0.6 passes as well. Had
  // 0.2 been stored, green would fail and the pixel would stay blue.
  Quad(0, 0, 64, 64, 0xFF0000FF, 0.2f);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Quad(0, 0, 64, 64, 0xFF00FF00, 0.6f);
  EXPECT_RGB(Pixel(8, 8), 0x00FF00);
}

TEST_F(D3DStagesStatesTest, StencilFunctionsAndOperations) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  // Depth is cleared to 0.5 for a case, so a quad at 0.2 passes the depth test and one at 0.8
  // fails it, which selects the pass or the zfail operation.
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  struct Case {
    // The stencil test comes first: if it fails, fail applies. If it passes, depth decides between
    // zfail and pass. The reference stands on the left of the comparison, so GREATER with 2
    // against a stored 3 fails and INCRSAT makes it 4.
    DWORD func, ref, fail, zfail, pass;
    float z;  // the depth buffer holds 0.5
    BYTE start, want;
  } cases[] = {
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCRSAT, 0.2f, 255, 255},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, 0.2f, 255, 0},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECRSAT, 0.2f, 0, 0},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR, 0.2f, 0, 255},
      {D3DCMP_ALWAYS, 7, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE, 0.2f, 1, 7},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INVERT, 0.2f, 0x0F, 0xF0},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_ZERO, 0.2f, 9, 0},
      {D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_KEEP, 0.8f, 3, 4},
      {D3DCMP_EQUAL, 2, D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCRSAT, 0.2f, 3, 0},
      {D3DCMP_EQUAL, 3, D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCRSAT, 0.2f, 3, 4},
      {D3DCMP_LESS, 2, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_ZERO, 0.2f, 3, 0},  // 2 < 3
      {D3DCMP_GREATER, 2, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_KEEP, D3DSTENCILOP_ZERO, 0.2f, 3, 4},
      {D3DCMP_NEVER, 2, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, D3DSTENCILOP_ZERO, 0.2f, 3, 2},
  };
  for (const auto& c : cases) {
    // Depth is cleared along with the stencil because a quad that passes writes 0.2, which would
    // make the next one at 0.2 fail LESS.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, c.start);
    dev->SetRenderState(D3DRS_STENCILFUNC, c.func);
    dev->SetRenderState(D3DRS_STENCILREF, c.ref);
    dev->SetRenderState(D3DRS_STENCILFAIL, c.fail);
    dev->SetRenderState(D3DRS_STENCILZFAIL, c.zfail);
    dev->SetRenderState(D3DRS_STENCILPASS, c.pass);
    Quad(0, 0, 64, 64, 0xFFFFFFFF, c.z);
    EXPECT_EQ(kxp::d3dtest::ReadStencil(dev, 8, 8), c.want)
        << "func " << c.func << " ref " << c.ref << " start " << (int)c.start;
  }
  // A mask: only where the stencil equals 1 is drawn.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.f, 0);
  D3DRECT r{0, 0, 32, 64};
  // Only the stencil of the left half is rewritten; colour and depth keep the values of the full
  // clear.
  dev->Clear(1, &r, D3DCLEAR_STENCIL, 0, 1.f, 1);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILREF, 1);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  // STENCILFAIL is still REPLACE from the last case. That alters the stencil in the right half but
  // writes no colour there, so the pixel at x = 40 stays black.
  Quad(0, 0, 64, 64, 0xFFFFFFFF, 0.5f);
  EXPECT_RGB(Pixel(10, 10), 0xFFFFFF);
  EXPECT_RGB(Pixel(40, 10), 0);
}

TEST_F(D3DStagesStatesTest, AlphaTestFunctions) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The test compares the alpha leaving the stages, so the vertex alpha must be passed through for
  // the case's value to arrive.
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
  // The alphas sit on the reference 0x80 or one step from it where the boundary matters: GREATER
  // rejects 0x80 and accepts 0x81.
  struct Case {
    DWORD func;
    DWORD alpha;
    bool drawn;
  } cases[] = {{D3DCMP_GREATER, 0x80, false}, {D3DCMP_GREATER, 0x81, true}, {D3DCMP_GREATEREQUAL, 0x80, true},
               {D3DCMP_GREATEREQUAL, 0x7F, false}, {D3DCMP_LESS, 0x7F, true}, {D3DCMP_LESS, 0x80, false},
               {D3DCMP_EQUAL, 0x80, true}, {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_NEVER, 0xFF, false},
               {D3DCMP_ALWAYS, 0x00, true}, {D3DCMP_LESSEQUAL, 0x80, true}};
  for (const auto& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    Quad(0, 0, 64, 64, (c.alpha << 24) | 0x00FFFFFF);
    EXPECT_RGB(Pixel(8, 8), c.drawn ? 0xFFFFFF : 0) << "func " << c.func << " alpha " << c.alpha;
  }
}

// Untextured geometry under the default stage states (modulate texture by
// diffuse) draws in its vertex colours: a stage without a texture reads white.
TEST_F(D3DStagesStatesTest, DefaultStagesWithoutTextureShowVertexColours) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // With lighting off, the vertex colour itself is the diffuse input.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->BeginScene();
  Quad(0, 0, 64, 64, 0xFF3366CC);
  dev->EndScene();
  EXPECT_RGB(Pixel(32, 32), 0x3366CC);
}
