// The modulate rendering methods: the single-pass, three-stage and two-pass
// forms draw one picture, the two-pass cache, the fogged second pass, and the
// second texture's coordinates.
#include "KX_MethodModulate.h"
#include "two_texture_fixture.h"

namespace {

constexpr uint16_t kFogMark = 0xFFFF;

class MethodModulate : public TwoTextureTest {};

// Base times corner colours times the second texture, however it is drawn.
TEST_F(MethodModulate, EveryFormDrawsTheSamePicture) {
  base_ = Texture("base", 0, 200, 100, 240);
  second_ = Texture("second", 1, 128, 255, 64);
  const uint32_t corners = 0x00FF80FFu;  // red 255, green 128, blue 255
  const int lit[3] = {200 * 255 / 255 * 128 / 255, 100 * 128 / 255 * 255 / 255, 240 * 255 / 255 * 64 / 255};
  const int unlit[3] = {200 * 128 / 255, 100, 240 * 64 / 255};
  const struct {
    const char* name;
    int32_t id;
    KX_RenderMethod member;
    int32_t passes;
    const int* want;
  } cases[] = {
      {"RGBTEX_MODULATE", 111, KX_LightFunc_RGBTEX_MODULATE, 1, lit},
      {"RGBTEX_MODULATEfx", 111, KX_LightFunc_RGBTEX_MODULATEfx, 1, lit},
      {"RGBTEX_MODULATE2pass", 111, KX_LightFunc_RGBTEX_MODULATE2pass, 2, lit},
      {"FOG_RGBTEX_MODULATE", 128, KX_LightFunc_FOG_RGBTEX_MODULATE, 1, lit},
      {"FOG_RGBTEX_MODULATEfx", 128, KX_LightFunc_FOG_RGBTEX_MODULATEfx, 1, lit},
      {"FOG_RGBTEX_MODULATE2pass", 128, KX_LightFunc_FOG_RGBTEX_MODULATE2pass, 2, lit},
      {"TEX_MODULATE", 112, KX_LightFunc_TEX_MODULATE, 1, unlit},
      {"TEX_MODULATE2pass", 112, KX_LightFunc_TEX_MODULATE2pass, 2, unlit},
      {"FOG_TEX_MODULATE", 129, KX_LightFunc_FOG_TEX_MODULATE, 1, unlit},
      {"FOG_TEX_MODULATE2pass", 129, KX_LightFunc_FOG_TEX_MODULATE2pass, 2, unlit},
  };
  for (const auto& c : cases) ExpectNear(Draw(c.id, c.member, c.passes, corners), c.want, c.name);
}

// A fogged triangle is blended by its faded alpha in pass 1; pass 2 then
// adds nothing, so the frame shows base x corners faded over the background.
TEST_F(MethodModulate, FoggedTwoPassLeavesTheFrameInPassTwo) {
  base_ = Texture("base", 0, 200, 100, 240);
  second_ = Texture("second", 1, 0, 0, 0);  // would blacken the frame if applied
  FogHalfway();
  const int texel[3] = {200, 100, 240};
  ExpectNear(Draw(129, KX_LightFunc_FOG_TEX_MODULATE2pass, 2, 0x00FFFFFF), HalfOverBackground(texel).data(), "fogged");
  const int black[3] = {0, 0, 0};
  KX_Settings.FogStart = 50.0f;
  KX_Settings.FogEnd = 60.0f;
  ExpectNear(Draw(129, KX_LightFunc_FOG_TEX_MODULATE2pass, 2, 0x00FFFFFF), black, "unfogged");
}

// The two-pass forms leave no cache: each call binds its pass's texture and
// sets its states; pass 2 whitens the vertices. The single-pass form's second
// call sets nothing.
TEST_F(MethodModulate, TwoPassFormsApplyEveryCallAndSinglePassCaches) {
  base_ = Texture("base", 0, 200, 100, 240);
  second_ = Texture("second", 1, 128, 255, 64);
  const int32_t m = AddMaterial(110, 255, 255, 255);
  KX_GlobalsRecord& g = KX_Globals;
  g.MaterialTable[m].Texture = base_;
  g.MaterialTable[m].StageTextures[0] = second_;
  FrameMesh mesh;
  AddSquare(mesh, m, 0, 0, 5, 10);
  Point(mesh, 0, m);
  float set[6] = {};
  g.MethodUVSetCount = 1;
  g.MethodUVSets[0] = set;
  g.MethodSetStates = 1;
  g.MethodPassFlag = 0;

  g.MethodPassCount = 1;
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
  g.MethodLightVertices = 1;
  KX_LightFunc_GOURTEX_MODULATE();
  EXPECT_EQ(g.LastMethodState, 110);
  uint64_t before = StateChanges();
  g.MethodLightVertices = 1;
  KX_LightFunc_GOURTEX_MODULATE();
  EXPECT_EQ(StateChanges(), before) << "a second face of one material sets nothing";

  // The two-pass form skips its states only after its single-pass twin.
  g.MethodPassCount = 2;
  g.MethodPass = 1;
  before = StateChanges();
  KX_LightFunc_GOURTEX_MODULATE2pass();
  EXPECT_EQ(StateChanges(), before);
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
  for (int i = 0; i < 3; ++i) g.MethodVertices[i]->LitMaterial = 0xFBFF;
  for (int call = 0; call < 2; ++call) {
    g.MethodPass = 1;
    g.MethodLightVertices = 1;
    before = StateChanges();
    KX_LightFunc_GOURTEX_MODULATE2pass();
    EXPECT_GT(StateChanges(), before) << call;
    EXPECT_EQ(g.LastMethodState, 0);
    EXPECT_EQ(g.LastMethodMaterial, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.MethodVertices[i]->LitMaterial, kFogMark) << "relit on every use";
    g.MethodPass = 2;
    g.MethodLightVertices = 0;
    KX_LightFunc_GOURTEX_MODULATE2pass();
    DWORD v = 0;
    g.Device->GetRenderState(D3DRS_DESTBLEND, &v);
    EXPECT_EQ(v, DWORD(D3DBLEND_SRCCOLOR));
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(g.MethodVertices[i]->LitColor[1], 255.0f);
      EXPECT_FLOAT_EQ(g.MethodVertices[i]->LitAlpha, 255.0f);
    }
  }
}

// The second texture's environment coordinates go into the face's set
// MethodPassFlag, by the slot's axis, and only into a set the face has.
TEST_F(MethodModulate, SecondStageCoordinatesGoOnlyIntoSetsTheFaceHas) {
  base_ = Texture("base", 0, 200, 100, 240);
  const int32_t m = AddMaterial(110, 255, 255, 255);
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material& mat = g.MaterialTable[m];
  mat.Texture = base_;
  FrameMesh mesh;
  AddSquare(mesh, m, 0, 0, 5, 10);
  for (int i = 0; i < 3; ++i) mesh.faces[0].Corners[i]->ViewNormal[0] = 1024;
  Point(mesh, 0, m);
  g.MethodSetStates = 0;
  const struct {
    const char* name;
    int32_t passFlag, setCount, slot;
    uint8_t axis;
    float u;  // written into the set's u of corner 0; 9 = untouched
  } cases[] = {
      {"slot 1, axis 2", 0, 1, 1, 2, 0.5f + 0.000488f * 1024},
      {"slot 1, axis 1", 0, 1, 1, 1, 0.5f - 0.000488f * 1024},
      {"slot 1, axis 3 writes nothing", 0, 1, 1, 3, 9},
      {"bump: slot 2 into set 1", 1, 2, 2, 2, 0.5f + 0.000488f * 1024},
      {"bump: slot 1 not read", 1, 2, 1, 2, 9},
      {"face without the set", 1, 1, 2, 2, 9},
      {"face without extra sets", 0, 0, 1, 2, 9},
  };
  for (const auto& c : cases) {
    float sets[2][6];
    for (auto& s : sets)
      for (float& f : s) f = 9;
    mat.EnvMap[1] = mat.EnvMap[2] = 0;
    mat.EnvMap[c.slot] = 1;
    mat.EnvAxis[c.slot] = c.axis;
    g.MethodPassFlag = c.passFlag;
    g.MethodUVSetCount = c.setCount;
    for (int k = 0; k < 8; ++k) g.MethodUVSets[k] = k < c.setCount ? sets[k] : nullptr;
    g.MethodLightVertices = 1;
    for (KX_RenderMethod fn : {KX_LightFunc_GOURTEX_MODULATE, KX_LightFunc_FOG_RGBTEX_MODULATE2pass,
                               KX_LightFunc_TEX_MODULATE}) {
      g.MethodLightVertices = 1;
      fn();
      EXPECT_FLOAT_EQ(sets[c.passFlag < 2 ? c.passFlag : 0][0], c.u) << c.name;
    }
  }
}

}  // namespace
