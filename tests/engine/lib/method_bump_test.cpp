// The bump-mapped methods and the texture bump and blend methods: the bump
// shifts the third stage by the matrix, fogged twins fade and switch their
// blending, what a second call sends, and the coordinate sets they write.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "KX_MethodBump.h"
#include "KX_MethodModulate.h"
#include "KX_MethodPlain.h"
#include "KX_MethodHighlight.h"
#include "two_texture_fixture.h"

namespace {

constexpr uint16_t kFogMark = 0xFFFF;

class MethodBump : public TwoTextureTest {
 protected:
  void SetUp() override {
    TwoTextureTest::SetUp();
    base_ = Texture("base", 0, 100, 50, 20);
    bump_ = BumpMap("bump", 0x7F, 0);
    strip_ = Strip("strip", 2);
  }

  // A 1 x 1 V8U8 bump map of (du, dv) stamped with stage 1.
  static int32_t BumpMap(const char* name, uint8_t du, uint8_t dv) {
    const int32_t index = Texture(name, 1, 0, 0, 0);
    KX_Texture& t = KX_Globals.Textures[index];
    IDirect3DTexture8* bump = nullptr;
    EXPECT_EQ(KX_Globals.Device->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
    D3DLOCKED_RECT lr;
    bump->LockRect(0, &lr, nullptr, 0);
    static_cast<uint8_t*>(lr.pBits)[0] = du;
    static_cast<uint8_t*>(lr.pBits)[1] = dv;
    bump->UnlockRect(0);
    t.DeviceTexture->Release();
    t.DeviceTexture = bump;
    return index;
  }

  // Four texels across u: red, green, blue, white.
  static int32_t Strip(const char* name, int32_t stage) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(16));
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::memcpy(pixels, texels, 16);
    KX_SetTextureStage(stage);
    const int32_t index = KX_AddTexture32(name, pixels, 4, 1);
    KX_SetTextureStage(0);
    return index;
  }

  // A material of the id with base, bump map and strip, bump matrix
  // (m00, 0, 0, 0).
  int32_t BumpMaterial(int32_t id, float m00, float alpha = 255.0f) {
    const int32_t m = AddMaterial(id, 255, 255, 255, alpha);
    KX_Material& mat = KX_Globals.MaterialTable[m];
    mat.Texture = base_;
    mat.StageTextures[0] = bump_;
    mat.StageTextures[1] = strip_;
    mat.BumpMatrix[0] = m00;
    mat.BumpScale = 1.0f;
    return m;
  }

  // A square drawn by the member under the id: set 1 (the bump map's) at
  // the middle, set 2 (the strip's) at the middle of its first texel.
  D3DCOLOR DrawBump(int32_t id, KX_RenderMethod member, float m00, uint32_t corners, float z = 10.0f) {
    KX_LightMethod[id] = member;
    KX_Globals.MethodTables.PassCount[id] = 1;
    KX_Globals.MethodTables.PassFlag[id] = 0;
    const int32_t m = BumpMaterial(id, m00);
    FrameMesh mesh;
    AddSquare(mesh, m, 0, 0, z / 2, z);
    for (KX_Face& f : mesh.faces)
      for (auto& s : f.Shade) s.Color = corners;
    float sets[2][12];
    for (int k = 0; k < 12; ++k) sets[0][k] = sets[1][k] = 0.5f;
    for (int face = 0; face < 2; ++face)
      for (int i = 0; i < 3; ++i) sets[1][face * 6 + i] = 0.125f;
    KX_Globals.MethodUVSetCount = 2;
    KX_Globals.MethodUVSets[0] = sets[0];
    KX_Globals.MethodUVSets[1] = sets[1];
    Clear(kBackground);
    KX_NewFrame();
    Queue(mesh);
    KX_RenderFrame();
    KX_Globals.MethodUVSetCount = 0;
    KX_Globals.MethodUVSets[0] = KX_Globals.MethodUVSets[1] = nullptr;
    return Pixel(32, 32);
  }

  // Points the method context at the first face of a square of the
  // material, ready for phase-1 calls.
  void PointAt(int32_t m) {
    mesh_ = FrameMesh{};
    AddSquare(mesh_, m, 0, 0, 5, 10);
    Point(mesh_, 0, m);
  }

  // Phase 1 only, with the states applied, as the frame draws at once.
  static void Apply(KX_RenderMethod member) {
    KX_Globals.MethodSetStates = 1;
    KX_Globals.MethodLightVertices = 0;
    member();
  }

  int32_t bump_ = -1, strip_ = -1;
  FrameMesh mesh_;
};

// The bump map shifts the strip a quarter on, from red to green; stage 2
// adds it to the base times the corner colours, or modulates it.
TEST_F(MethodBump, BumpShiftsTheThirdStageByTheMatrix) {
  const struct {
    const char* name;
    int32_t id;
    KX_RenderMethod member;
    float m00;
    int want[3];
  } cases[] = {
      {"RGBTEX_BUMP_ADD, no shift", 100, KX_LightFunc_RGBTEX_BUMP_ADD, 0.0f, {255, 50, 20}},
      {"RGBTEX_BUMP_ADD", 100, KX_LightFunc_RGBTEX_BUMP_ADD, 0.25f, {100, 255, 20}},
      {"RGBTEX_BUMP_MOD", 101, KX_LightFunc_RGBTEX_BUMP_MOD, 0.25f, {0, 50, 0}},
      {"RGBTEX_BUMP_MOD2X", 102, KX_LightFunc_RGBTEX_BUMP_MOD2X, 0.25f, {0, 100, 0}},
      {"RGBTEX_BUMP_MOD4X", 103, KX_LightFunc_RGBTEX_BUMP_MOD4X, 0.25f, {0, 200, 0}},
      {"FOG_RGBTEX_BUMP_ADD before the fog", 117, KX_LightFunc_FOG_RGBTEX_BUMP_ADD, 0.25f, {100, 255, 20}},
      {"TEX_BUMP_MOD", 130, KX_LightFunc_TEX_BUMP_MOD, 0.25f, {0, 50, 0}},
  };
  for (const auto& c : cases) ExpectNear(DrawBump(c.id, c.member, c.m00, 0x00FFFFFF), c.want, c.name);
}

// Between fog start and end the fogged twin blends by 255 x (1 - t) over
// the frame; wholly before the start it is drawn opaque.
TEST_F(MethodBump, FoggedTwinFadesOverTheFrame) {
  FogHalfway();
  const int colour[3] = {100, 255, 20};
  ExpectNear(DrawBump(117, KX_LightFunc_FOG_RGBTEX_BUMP_ADD, 0.25f, 0x00FFFFFF), HalfOverBackground(colour).data(),
             "fogged");
  EXPECT_EQ(KX_Globals.FogBlendState, 1);
}

// The bump step runs on every call, its floats sent as their patterns; the
// state step runs once per state set, even across materials.
TEST_F(MethodBump, SecondCallSendsOnlyTheBumpStep) {
  KX_GlobalsRecord& g = KX_Globals;
  const struct {
    KX_RenderMethod member;
    int32_t id;
  } cases[] = {{KX_LightFunc_GOURTEX_BUMP_ADD, 96}, {KX_LightFunc_TEX_BUMP_MOD, 130}};
  for (const auto& [member, id] : cases) {
    const int32_t first = BumpMaterial(id, 0.25f), second = BumpMaterial(id, -0.5f);
    g.MaterialTable[first].BumpMatrix[3] = 1.5f;
    g.MaterialTable[first].BumpScale = 0.75f;
    PointAt(first);
    g.LastMethodState = -1;
    g.LastMethodMaterial = nullptr;
    Apply(member);
    EXPECT_EQ(g.LastMethodState, id);
    EXPECT_EQ(Tss(1, D3DTSS_BUMPENVMAT00), std::bit_cast<DWORD>(0.25f));
    EXPECT_EQ(Tss(1, D3DTSS_BUMPENVMAT11), std::bit_cast<DWORD>(1.5f));
    EXPECT_EQ(Tss(1, D3DTSS_BUMPENVLSCALE), std::bit_cast<DWORD>(0.75f));
    const uint64_t before = StateChanges();
    Apply(member);
    EXPECT_EQ(StateChanges() - before, 5u) << id << ": four matrix values and the scale";

    // Another material binds its textures and sends its matrix, but the
    // state step does not run again.
    g.Device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    g.MethodMaterial = &g.MaterialTable[second];
    Apply(member);
    EXPECT_EQ(g.LastMethodMaterial, &g.MaterialTable[second]);
    EXPECT_EQ(Tss(1, D3DTSS_BUMPENVMAT00), std::bit_cast<DWORD>(-0.5f));
    EXPECT_EQ(Tss(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE)) << id;
  }
}

// RIPPLE_BUMP forgets its state set at every material change, as its blend
// follows the material's alpha; FOG_RIPPLE_BUMP keeps the first material's.
TEST_F(MethodBump, RippleBlendFollowsTheMaterialAlpha) {
  KX_GlobalsRecord& g = KX_Globals;
  g.CanAlphaBlend = 1;
  g.D3DPipeline = 1;
  const struct {
    KX_RenderMethod member;
    int32_t id;
    DWORD secondBlend;
    bool projected;
  } cases[] = {{KX_LightFunc_RIPPLE_BUMP, 106, TRUE, true}, {KX_LightFunc_FOG_RIPPLE_BUMP, 123, FALSE, false}};
  for (const auto& c : cases) {
    const int32_t opaque = BumpMaterial(c.id, 0, 255.0f), faint = BumpMaterial(c.id, 0, 128.0f);
    PointAt(opaque);
    g.FogBlendState = 0;
    g.LastMethodState = -1;
    g.LastMethodMaterial = nullptr;
    g.Device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    Apply(c.member);
    EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << c.id;
    EXPECT_EQ(Rs(D3DRS_SHADEMODE), DWORD(D3DSHADE_FLAT)) << c.id;
    EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_BUMPENVMAP)) << c.id;
    EXPECT_EQ(Tss(1, D3DTSS_TEXCOORDINDEX) == D3DTSS_TCI_CAMERASPACEPOSITION, c.projected) << c.id;
    EXPECT_EQ(Tss(1, D3DTSS_TEXTURETRANSFORMFLAGS) == 259, c.projected) << c.id;
    g.MethodMaterial = &g.MaterialTable[faint];
    Apply(c.member);
    EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), c.secondBlend) << c.id;
    if (c.secondBlend) {
      EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    }
  }
  g.D3DPipeline = 0;
}

// The fog switch of the fogged twins: a vertex past the fog end turns
// blending by vertex alpha on, a wholly unfogged triangle turns it off.
// The members that blend by themselves never forget the switch's state.
TEST_F(MethodBump, FogSwitchFollowsTheMarks) {
  KX_GlobalsRecord& g = KX_Globals;
  g.CanAlphaBlend = 1;
  KX_Settings.FogStart = 20.0f;
  KX_Settings.FogEnd = 30.0f;
  KX_Settings.FogScale = 0.1f;
  const int32_t m = BumpMaterial(113, 0);
  PointAt(m);
  g.FogBlendState = 0;
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
  g.MethodVertices[0]->ViewZ = 40.0f;  // past the fog end
  g.MethodSetStates = 1;
  g.MethodLightVertices = 1;
  KX_LightFunc_FOG_GOURTEX_BUMP_ADD();
  EXPECT_FLOAT_EQ(g.MethodVertices[0]->LitAlpha, 0.0f);
  EXPECT_EQ(g.MethodVertices[0]->LitMaterial, kFogMark);
  EXPECT_EQ(g.MethodVertices[1]->LitMaterial, uint16_t(m));
  EXPECT_EQ(g.FogBlendState, 1);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAARG2), DWORD(D3DTA_DIFFUSE));

  // The next triangle, wholly before the fog start: lit once, switched off.
  g.MethodVertices[0]->ViewZ = 10.0f;
  g.MethodVertices[0]->LitMaterial = 0xFBFF;
  KX_LightFunc_FOG_GOURTEX_BUMP_ADD();
  EXPECT_EQ(g.FogBlendState, 0);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  g.MethodVertices[0]->LitColor[0] = 7;
  const uint64_t before = StateChanges();
  KX_LightFunc_FOG_GOURTEX_BUMP_ADD();
  EXPECT_FLOAT_EQ(g.MethodVertices[0]->LitColor[0], 7.0f) << "not lit again";
  EXPECT_EQ(StateChanges() - before, 5u) << "only the bump step";

  // FOG_TRANSTEX_BUMP_ADD's state step blends; the switch, still at 0,
  // leaves it so.
  KX_LightFunc_FOG_TRANSTEX_BUMP_ADD();
  EXPECT_EQ(g.LastMethodState, 121);
  EXPECT_EQ(g.FogBlendState, 0);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
}

// Every member that writes a face's extra coordinate sets writes only into
// the sets the face carries: none, one, or two.
TEST_F(MethodBump, ExtraSetsAreWrittenOnlyWhereTheFaceHasThem) {
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t m = BumpMaterial(96, 0);
  KX_Material& mat = g.MaterialTable[m];
  for (int s = 0; s < 8; ++s) {
    mat.EnvMap[s] = 1;
    mat.EnvAxis[s] = 1;
  }
  PointAt(m);
  for (KX_Face& f : mesh_.faces)
    for (int i = 0; i < 3; ++i) f.Corners[i]->ViewNormal[0] = 1024;
  const KX_RenderMethod writers[] = {
      KX_LightFunc_GOURTEX_BUMP_ADD,      KX_LightFunc_GOURTEX_BUMP_MOD,       KX_LightFunc_GOURTEX_BUMP_MOD2X,
      KX_LightFunc_GOURTEX_BUMP_MOD4X,    KX_LightFunc_RGBTEX_BUMP_ADD,        KX_LightFunc_RGBTEX_BUMP_MOD,
      KX_LightFunc_RGBTEX_BUMP_MOD2X,     KX_LightFunc_RGBTEX_BUMP_MOD4X,      KX_LightFunc_TRANSTEX_BUMP_ADD,
      KX_LightFunc_LIGHTMAP_ADD_BUMP_ADD, KX_LightFunc_RIPPLE_BUMP,            KX_LightFunc_FOG_GOURTEX_BUMP_ADD,
      KX_LightFunc_FOG_GOURTEX_BUMP_MOD,  KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X, KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X,
      KX_LightFunc_FOG_RGBTEX_BUMP_ADD,   KX_LightFunc_FOG_RGBTEX_BUMP_MOD,    KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X,
      KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X, KX_LightFunc_FOG_TRANSTEX_BUMP_ADD,  KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD,
      KX_LightFunc_FOG_RIPPLE_BUMP,       KX_LightFunc_TEX_BUMP_MOD,           KX_LightFunc_TEX_BUMP_DOT3_MOD,
      KX_LightFunc_TEX_BLEND,             KX_LightFunc_GOURTEX_SPEC_ADD,       KX_LightFunc_GOURTEX_SPEC_ADD2pass,
      KX_LightFunc_RGBTEX_SPEC_ADD,       KX_LightFunc_RGBTEX_SPEC_ADD2pass,   KX_LightFunc_GOURAUD_SPEC_ADD,
      KX_LightFunc_GOURAUD_SPEC_ADDfx,    KX_LightFunc_GOURAUD_SPEC_ADD2pass,  KX_LightFunc_FOG_GOURTEX_SPEC_ADD,
      KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass, KX_LightFunc_FOG_RGBTEX_SPEC_ADD, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass,
      KX_LightFunc_FOG_GOURAUD_SPEC_ADD,  KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx, KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass,
      KX_LightFunc_GOURTEX_MODULATE,      KX_LightFunc_GOURTEX_MODULATEfx,     KX_LightFunc_GOURTEX_MODULATE2pass,
      KX_LightFunc_RGBTEX_MODULATE,       KX_LightFunc_RGBTEX_MODULATEfx,      KX_LightFunc_RGBTEX_MODULATE2pass,
      KX_LightFunc_TEX_MODULATE,          KX_LightFunc_TEX_MODULATE2pass,      KX_LightFunc_FOG_GOURTEX_MODULATE,
      KX_LightFunc_FOG_GOURTEX_MODULATEfx, KX_LightFunc_FOG_GOURTEX_MODULATE2pass, KX_LightFunc_FOG_RGBTEX_MODULATE,
      KX_LightFunc_FOG_RGBTEX_MODULATEfx, KX_LightFunc_FOG_RGBTEX_MODULATE2pass, KX_LightFunc_FOG_TEX_MODULATE,
      KX_LightFunc_FOG_TEX_MODULATE2pass,
  };
  const float written = 0.5f - 0.000488f * 1024;  // axis 1, normal (1024, 0, 0)
  for (bool pipeline : {false, true}) {
    g.D3DPipeline = pipeline;
    for (int32_t count = 0; count <= 2; ++count) {
      for (KX_RenderMethod member : writers) {
        // Each set exactly six floats on the heap, so a write past a set the
        // face has is caught; the entries past the face's count are an
        // earlier segment's sets, which must stay as they are.
        std::vector<std::unique_ptr<float[]>> sets;
        float stale[6];
        std::fill_n(stale, 6, 9.0f);
        for (float*& s : g.MethodUVSets) s = stale;
        for (int32_t k = 0; k < count; ++k) {
          sets.push_back(std::make_unique<float[]>(6));
          std::fill_n(sets.back().get(), 6, 9.0f);
          g.MethodUVSets[k] = sets.back().get();
        }
        g.MethodUVSetCount = count;
        g.MethodPass = 1;
        g.MethodPassCount = 1;
        g.MethodPassFlag = 1;
        g.MethodSetStates = 0;
        g.MethodLightVertices = 1;
        member();
        for (int32_t k = 0; k < count; ++k)
          for (int i = 0; i < 6; ++i) {
            const float e = sets[k][i];
            ASSERT_TRUE(e == 9.0f || std::fabs(e - (i < 3 ? written : 0.5f)) < 1e-5f) << k << " " << i;
          }
        for (float e : stale) ASSERT_EQ(e, 9.0f) << "a set the face lacks, count " << count;
      }
    }
  }
  g.D3DPipeline = 0;
  g.MethodPass = 0;
  g.MethodPassFlag = 0;

  // Set 2 of the bump members takes stage 2's axis; any other axis writes
  // nothing.
  float sets[2][6];
  for (uint8_t axis : {uint8_t(1), uint8_t(3)}) {
    for (auto& s : sets) std::fill_n(s, 6, 9.0f);
    mat.EnvAxis[2] = axis;
    g.MethodUVSetCount = 2;
    g.MethodUVSets[0] = sets[0];
    g.MethodUVSets[1] = sets[1];
    g.MethodLightVertices = 1;
    KX_LightFunc_GOURTEX_BUMP_ADD();
    EXPECT_FLOAT_EQ(sets[0][0], 9.0f) << "set 1 is the bump map's";
    EXPECT_NEAR(sets[1][0], axis == 1 ? 0.000288f : 9.0f, 1e-6f) << int(axis);
    EXPECT_FLOAT_EQ(sets[1][3], axis == 1 ? 0.5f : 9.0f) << int(axis);
  }
}

// The state block of the texture bump, dot-product and blend methods: the
// shading, the blend left by a blending device, and the texture factor from
// the truncated alpha, also on calls that skip the block.
TEST_F(MethodBump, TextureBlockShadingBlendAndFactor) {
  KX_GlobalsRecord& g = KX_Globals;
  g.D3DPipeline = 1;
  const struct {
    KX_RenderMethod member;
    int32_t id;
    DWORD shade;
  } shading[] = {{KX_LightFunc_TEX_BUMP_MOD, 130, D3DSHADE_FLAT},
                 {KX_LightFunc_TEX_BUMP_DOT3_MOD, 131, D3DSHADE_GOURAUD},
                 {KX_LightFunc_TEX_BLEND, 133, D3DSHADE_GOURAUD}};
  for (const auto& c : shading) {
    PointAt(BumpMaterial(c.id, 0));
    g.LastMethodState = -1;
    Apply(c.member);
    EXPECT_EQ(Rs(D3DRS_SHADEMODE), c.shade) << c.id;
    EXPECT_EQ(g.LastMethodState, c.id);
  }

  for (int32_t blend : {1, 0}) {
    g.CanAlphaBlend = blend;
    const int32_t first = BumpMaterial(133, 0, 127.9f), second = BumpMaterial(133, 0, 64.0f);
    PointAt(first);
    g.LastMethodState = -1;
    Apply(KX_LightFunc_TEX_BLEND);
    EXPECT_EQ(Rs(D3DRS_TEXTUREFACTOR), 0x7F7F7F7Fu);
    EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(blend ? FALSE : TRUE));
    EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_BLENDFACTORALPHA));
    g.MethodMaterial = &g.MaterialTable[second];
    Apply(KX_LightFunc_TEX_BLEND);
    EXPECT_EQ(Rs(D3DRS_TEXTUREFACTOR), 0x40404040u) << "without the block";
  }
  g.D3DPipeline = 0;
}

// On the software path a dot-product material draws as a Gouraud-textured
// one would.
TEST_F(MethodBump, Dot3MaterialOnTheSoftwarePathDrawsGouraudTextured) {
  second_ = Texture("second", 1, 0, 0, 0);
  const D3DCOLOR gouraud = Draw(30, KX_LightFunc_GOURAUDTEXT, 1, 0x00FFFFFF);
  EXPECT_EQ(Draw(131, KX_LightFunc_TEX_BUMP_DOT3_MOD, 1, 0x00FFFFFF), gouraud);
}

// With the pipeline the dot-product block dots the normal map with the
// light vector carried in the diffuse colour, replicated, times stage 1.
TEST_F(MethodBump, Dot3OfAKnownNormalMap) {
  KX_GlobalsRecord& g = KX_Globals;
  const uint8_t normal[3] = {200, 128, 60}, light[3] = {220, 128, 255}, second[3] = {255, 128, 64};
  const int32_t normals = Texture("normals", 0, normal[0], normal[1], normal[2]);
  const int32_t modulated = Texture("modulated", 1, second[0], second[1], second[2]);
  const int32_t m = AddMaterial(131, 255, 255, 255);
  g.MaterialTable[m].Texture = normals;
  g.MaterialTable[m].StageTextures[0] = modulated;
  PointAt(m);
  g.D3DPipeline = 1;
  g.MethodUVSetCount = 1;
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
  Apply(KX_LightFunc_TEX_BUMP_DOT3_MOD);
  g.D3DPipeline = 0;
  g.MethodUVSetCount = 0;
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_DOTPRODUCT3));

  const DWORD diffuse = 0xFF000000u | DWORD(light[0]) << 16 | DWORD(light[1]) << 8 | light[2];
  struct V {
    float x, y, z, rhw;
    DWORD c;
    float u0, v0, u1, v1;
  } quad[4] = {{0, 0, .5f, 1, diffuse, 0, 0, 0, 0},
               {64, 0, .5f, 1, diffuse, 1, 0, 1, 0},
               {0, 64, .5f, 1, diffuse, 0, 1, 0, 1},
               {64, 64, .5f, 1, diffuse, 1, 1, 1, 1}};
  Clear(0xFF000000);
  g.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
  g.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g.Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  g.Device->BeginScene();
  g.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  g.Device->EndScene();
  float dot = 0;
  for (int c = 0; c < 3; ++c) dot += (normal[c] / 255.0f - 0.5f) * (light[c] / 255.0f - 0.5f);
  dot = std::clamp(4 * dot, 0.0f, 1.0f);
  int want[3];
  for (int c = 0; c < 3; ++c) want[c] = int(std::lround(dot * second[c]));
  ExpectNear(Pixel(32, 32), want, "dot3");
}

}  // namespace
