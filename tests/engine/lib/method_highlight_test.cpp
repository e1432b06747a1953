// The specular rendering methods: the single-pass and two-pass forms add the
// shine alike, a black shine adds nothing, and a fogged shine pass leaves
// the frame as pass 1 drew it.
#include <algorithm>
#include <utility>

#include "KX_MethodHighlight.h"
#include "two_texture_fixture.h"

namespace {

class MethodHighlight : public TwoTextureTest {};

// Base times corner colours plus the shine, in one pass or two; a black
// shine texel leaves the lit surface as it is.
TEST_F(MethodHighlight, EveryFormAddsTheSameShine) {
  base_ = Texture("base", 0, 200, 100, 40);
  const uint32_t corners = 0x00FF80FFu;  // red 255, green 128, blue 255
  const struct {
    const char* name;
    int32_t id;
    KX_RenderMethod member;
    int32_t passes;
    uint8_t shine[3];
  } cases[] = {
      {"RGBTEX_SPEC_ADD", 108, KX_LightFunc_RGBTEX_SPEC_ADD, 1, {40, 60, 100}},
      {"RGBTEX_SPEC_ADD2pass", 108, KX_LightFunc_RGBTEX_SPEC_ADD2pass, 2, {40, 60, 100}},
      {"FOG_RGBTEX_SPEC_ADD", 125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD, 1, {40, 60, 100}},
      {"FOG_RGBTEX_SPEC_ADD2pass", 125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 2, {40, 60, 100}},
      {"RGBTEX_SPEC_ADD2pass, black shine", 108, KX_LightFunc_RGBTEX_SPEC_ADD2pass, 2, {0, 0, 0}},
  };
  const int surface[3] = {200, 100 * 128 / 255, 40};
  for (const auto& c : cases) {
    KX_DeleteTexture("shine");
    second_ = Texture("shine", 1, c.shine[0], c.shine[1], c.shine[2]);
    int want[3];
    for (int k = 0; k < 3; ++k) want[k] = std::min(255, surface[k] + c.shine[k]);
    ExpectNear(Draw(c.id, c.member, c.passes, corners), want, c.name);
  }
  // Drawn with one pass the two-pass form leaves out the shine.
  KX_DeleteTexture("shine");
  second_ = Texture("shine", 1, 40, 60, 100);
  ExpectNear(Draw(108, KX_LightFunc_RGBTEX_SPEC_ADD2pass, 1, corners), surface, "first pass only");
}

// Fogged, pass 1 is blended by the faded alpha and the shine pass adds
// nothing (ZERO and ONE); unfogged it adds the shine.
TEST_F(MethodHighlight, FoggedShinePassAddsNothingToAFoggedTriangle) {
  base_ = Texture("base", 0, 200, 100, 240);
  second_ = Texture("shine", 1, 50, 50, 0);
  FogHalfway();
  const int texel[3] = {200, 100, 240};
  ExpectNear(Draw(125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 2, 0x00FFFFFF), HalfOverBackground(texel).data(),
             "fogged");
  EXPECT_EQ(KX_Globals.FogBlendState, -1);
  KX_Settings.FogStart = 50.0f;
  KX_Settings.FogEnd = 60.0f;
  const int shone[3] = {250, 150, 240};
  ExpectNear(Draw(125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 2, 0x00FFFFFF), shone, "unfogged");
}

// The shine's coordinates come from the pass flag's slot; the untextured
// kind always uses slot 1 and set 0. Shared vertices: the single-pass form
// lights a vertex once per material, the two-pass form on every use.
TEST_F(MethodHighlight, ShineCoordinatesAndRelighting) {
  const int32_t m = AddMaterial(107, 255, 255, 255);
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material& mat = g.MaterialTable[m];
  FrameMesh mesh;
  AddSquare(mesh, m, 0, 0, 5, 10);
  for (KX_Face& f : mesh.faces)
    for (int i = 0; i < 3; ++i) f.Corners[i]->ViewNormal[0] = 1024;
  Point(mesh, 0, m);
  g.MethodSetStates = 0;
  mat.EnvMap[1] = mat.EnvMap[2] = 1;
  mat.EnvAxis[1] = 1;
  mat.EnvAxis[2] = 2;
  const float axis1 = 0.5f - 0.000488f * 1024, axis2 = 0.5f + 0.000488f * 1024;
  const struct {
    const char* name;
    KX_RenderMethod fn;
    int32_t passFlag, setCount;
    float set0, set1;  // u of corner 0 in sets 0 and 1; 9 = untouched
  } cases[] = {
      {"GOURTEX, flag 0", KX_LightFunc_GOURTEX_SPEC_ADD, 0, 2, axis1, 9},
      {"GOURTEX, flag 1", KX_LightFunc_GOURTEX_SPEC_ADD, 1, 2, 9, axis2},
      {"GOURTEX, flag 1, one set", KX_LightFunc_GOURTEX_SPEC_ADD2pass, 1, 1, 9, 9},
      {"RGBTEX, no sets", KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 0, 0, 9, 9},
      {"GOURAUD ignores the flag", KX_LightFunc_GOURAUD_SPEC_ADD, 1, 2, axis1, 9},
  };
  for (const auto& c : cases) {
    float sets[2][6];
    for (auto& s : sets)
      for (float& f : s) f = 9;
    g.MethodPassFlag = c.passFlag;
    g.MethodUVSetCount = c.setCount;
    for (int k = 0; k < 8; ++k) g.MethodUVSets[k] = k < c.setCount ? sets[k] : nullptr;
    g.MethodLightVertices = 1;
    c.fn();
    EXPECT_FLOAT_EQ(sets[0][0], c.set0) << c.name;
    EXPECT_FLOAT_EQ(sets[1][0], c.set1) << c.name;
  }
  g.MethodPassFlag = 0;
  g.MethodUVSetCount = 0;
  for (float*& s : g.MethodUVSets) s = nullptr;

  // Faces 0 and 1 share no vertex records here, so light face 0 twice.
  const std::pair<KX_RenderMethod, bool> forms[] = {{KX_LightFunc_GOURTEX_SPEC_ADD, false},
                                                     {KX_LightFunc_GOURTEX_SPEC_ADD2pass, true}};
  for (auto [fn, relit] : forms) {
    for (int i = 0; i < 3; ++i) g.MethodVertices[i]->LitMaterial = 0xFBFF;
    g.MethodLightVertices = 1;
    fn();
    g.MethodVertices[0]->LitColor[0] = 7;
    g.MethodLightVertices = 1;
    fn();
    EXPECT_EQ(g.MethodVertices[0]->LitColor[0] != 7, relit) << relit;
  }
}

}  // namespace
