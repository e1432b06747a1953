// The fogged rendering methods: the fog switch and its cache, the fade and
// mark of the vertices, the water corners, and what a faded face draws.
#include <cstring>
#include <set>

#include "KX_Memory.h"
#include "KX_MethodBump.h"
#include "KX_MethodFog.h"
#include "KX_MethodHighlight.h"
#include "KX_MethodModulate.h"
#include "KX_Texture.h"
#include "frame_fixture.h"

namespace {

// A faded vertex carries this value in LitMaterial in place of its material index. The tests both
// expect it and plant it beforehand.
constexpr uint16_t kFogTestMark = 0xFFFF;

class MethodFog : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A fatal failure inside a helper returns from the helper alone; this wrapper also ends SetUp,
    // so nothing below runs on an engine that did not start.
    ASSERT_NO_FATAL_FAILURE(StartOnePass());
    KX_Globals.FogBlendState = 0;
    // The device's own setting is saved before it is forced on, so the blending checks give the
    // same result on any device and TearDown can put it back.
    canAlphaBlend_ = KX_Globals.CanAlphaBlend;
    KX_Globals.CanAlphaBlend = 1;
    // With fog from 20 to 30 the scale is 0.1. A corner at depth 25 is halfway in, t = 0.5, and an
    // alpha of 255 fades to 127.5.
    SetFog(20.0f, 30.0f);
  }

  void TearDown() override {
    KX_Globals.CanAlphaBlend = canAlphaBlend_;
    KX_Globals.FogBlendState = 0;
    SetFog(0.0f, 0.0f);
    FrameTest::TearDown();
  }

  static void SetFog(float start, float end) {
    KX_Settings.FogStart = start;
    KX_Settings.FogEnd = end;
    // An empty or reversed range gets scale 0 instead of a division by zero; TearDown relies on
    // this when it passes 0 and 0.
    KX_Settings.FogScale = end > start ? 1.0f / (end - start) : 0.0f;
  }

  // One face of the material at the given corner depths, pointed at.
  KX_Face& OneFace(FrameMesh& mesh, int32_t m, float z0, float z1, float z2) {
    // The face is appended to the mesh and the method context is pointed at that last one, so a
    // test can go on with the same mesh. The face is returned so that its shades or Material2 can
    // still be changed before the member runs.
    KX_Face& face = AddFace(mesh, m, At(-5, 5, z0), At(5, 5, z1), At(-5, -5, z2));
    Point(mesh, mesh.faces.size() - 1, m);
    KX_Globals.MethodSetStates = 1;
    KX_Globals.MethodLightVertices = 1;
    return face;
  }

  int32_t canAlphaBlend_ = 0;
};

// Every member applies its own state set; a call that lights no vertices
// (device buffers, validation) counts as unfogged, whatever the vertices hold,
// in every fogged family.
TEST_F(MethodFog, EveryMemberAppliesItsOwnStateSet) {
  // The order matters: ids are counted up from 77 along this list, so an entry moved or inserted
  // would be checked against the wrong id.
  const KX_RenderMethod members[] = {
      KX_LightFunc_FOG_GOURAUD,           KX_LightFunc_FOG_DECAL,
      KX_LightFunc_FOG_XDECAL,            KX_LightFunc_FOG_FLAT_TEXTURED,
      KX_LightFunc_FOG_XFLAT_TEXTURED,    KX_LightFunc_FOG_GOURAUD_TEXTURED,
      KX_LightFunc_FOG_XGOURAUD_TEXTURED, KX_LightFunc_FOG_TRANSLUCENT_TEXTURED,
      KX_LightFunc_FOG_XTRANSLUCENT_TEXTURED, KX_LightFunc_FOG_LIGHTMAPA,
      KX_LightFunc_FOG_TRANSLUCENT_GOURAUD, KX_LightFunc_FOG_TRANSGOURTEX,
      KX_LightFunc_FOG_RGB_GOURAUD,       KX_LightFunc_FOG_RGB_TEXTURED,
      KX_LightFunc_FOG_RGB_GOURAUD_DYN,   KX_LightFunc_FOG_RGB_TEXTURED_DYN,
      KX_LightFunc_WATER_SPECIAL,         KX_LightFunc_FOG_WATER_SPECIAL,
      KX_LightFunc_FOG_LIGHTMAPM,
  };
  // These ids are expected to write the fog switch even when no vertices are lit. The others must
  // leave it alone, as FOG_XDECAL, id 79, does.
  const std::set<int> withSwitch = {77, 78, 80, 82, 89, 90, 91, 92};
  for (int pipeline = 0; pipeline < 2; ++pipeline) {
    KX_Globals.D3DPipeline = pipeline;
    int id = 77;
    for (KX_RenderMethod fn : members) {
      FrameMesh mesh;
      OneFace(mesh, AddMaterial(id, 255, 255, 255), 10, 10, 10);
      // The vertices are marked as fogged on purpose. A member that read the marks although it
      // lights nothing would turn the switch on instead of setting it to 0.
      for (int i = 0; i < 3; ++i) KX_Globals.MethodVertices[i]->LitMaterial = kFogTestMark;
      KX_Globals.MethodLightVertices = 0;
      KX_Globals.LastMethodState = -1;
      // 7 is neither of the switch's states, so a cached comparison cannot match it and a write of
      // 0 can be told from no write at all.
      KX_Globals.FogBlendState = 7;
      fn();
      EXPECT_EQ(KX_Globals.LastMethodState, id) << id;
      EXPECT_EQ(KX_Globals.FogBlendState, withSwitch.count(id) ? 0 : 7) << id;
      // Neither the state id nor the switch has changed since the first call, so without the
      // pipeline the second one must find both caches current and leave the device alone.
      const uint64_t before = StateChanges();
      fn();
      if (!pipeline) {
        EXPECT_EQ(StateChanges(), before) << id << " repeats without device calls";
      }
      ++id;
    }
  }
  KX_Globals.D3DPipeline = 0;

  // The fogged specular, modulate and bump members likewise, single-pass, fx
  // and the first pass of two-pass: blending goes off, and with the vertex
  // pointers null nothing is read.
  const struct {
    // The single-pass, fx and two-pass forms of a method share one id, so the id is written out
    // here instead of being counted up.
    const char* name;
    int32_t id;
    KX_RenderMethod fn;
  } twoTexture[] = {
      {"FOG_GOURTEX_SPEC_ADD", 124, KX_LightFunc_FOG_GOURTEX_SPEC_ADD},
      {"FOG_GOURTEX_SPEC_ADD2pass", 124, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass},
      {"FOG_RGBTEX_SPEC_ADD", 125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD},
      {"FOG_RGBTEX_SPEC_ADD2pass", 125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass},
      {"FOG_GOURAUD_SPEC_ADD", 126, KX_LightFunc_FOG_GOURAUD_SPEC_ADD},
      {"FOG_GOURAUD_SPEC_ADDfx", 126, KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx},
      {"FOG_GOURAUD_SPEC_ADD2pass", 126, KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass},
      {"FOG_GOURTEX_MODULATE", 127, KX_LightFunc_FOG_GOURTEX_MODULATE},
      {"FOG_GOURTEX_MODULATEfx", 127, KX_LightFunc_FOG_GOURTEX_MODULATEfx},
      {"FOG_GOURTEX_MODULATE2pass", 127, KX_LightFunc_FOG_GOURTEX_MODULATE2pass},
      {"FOG_RGBTEX_MODULATE", 128, KX_LightFunc_FOG_RGBTEX_MODULATE},
      {"FOG_RGBTEX_MODULATEfx", 128, KX_LightFunc_FOG_RGBTEX_MODULATEfx},
      {"FOG_RGBTEX_MODULATE2pass", 128, KX_LightFunc_FOG_RGBTEX_MODULATE2pass},
      {"FOG_TEX_MODULATE", 129, KX_LightFunc_FOG_TEX_MODULATE},
      {"FOG_TEX_MODULATE2pass", 129, KX_LightFunc_FOG_TEX_MODULATE2pass},
      {"FOG_GOURTEX_BUMP_ADD", 113, KX_LightFunc_FOG_GOURTEX_BUMP_ADD},
      {"FOG_GOURTEX_BUMP_MOD", 114, KX_LightFunc_FOG_GOURTEX_BUMP_MOD},
      {"FOG_GOURTEX_BUMP_MOD2X", 115, KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X},
      {"FOG_GOURTEX_BUMP_MOD4X", 116, KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X},
      {"FOG_RGBTEX_BUMP_ADD", 117, KX_LightFunc_FOG_RGBTEX_BUMP_ADD},
      {"FOG_RGBTEX_BUMP_MOD", 118, KX_LightFunc_FOG_RGBTEX_BUMP_MOD},
      {"FOG_RGBTEX_BUMP_MOD2X", 119, KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X},
      {"FOG_RGBTEX_BUMP_MOD4X", 120, KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X},
      {"FOG_TRANSTEX_BUMP_ADD", 121, KX_LightFunc_FOG_TRANSTEX_BUMP_ADD},
      {"FOG_LIGHTMAP_ADD_BUMP_ADD", 122, KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD},
      {"FOG_RIPPLE_BUMP", 123, KX_LightFunc_FOG_RIPPLE_BUMP},
  };
  for (const auto& c : twoTexture) {
    SCOPED_TRACE(c.name);
    FrameMesh mesh;
    OneFace(mesh, AddMaterial(c.id, 255, 255, 255), 10, 10, 10);
    for (int i = 0; i < 3; ++i) KX_Globals.MethodVertices[i]->LitMaterial = kFogTestMark;
    KX_Globals.MethodLightVertices = 0;
    KX_Globals.MethodPass = 1;
    // The null round has to come second, because it overwrites the vertex pointers and does not
    // restore them; OneFace sets them again for the next member.
    for (bool nullVertices : {false, true}) {
      if (nullVertices)
        for (auto*& v : KX_Globals.MethodVertices) v = nullptr;
      KX_Globals.LastMethodState = -1;
      KX_Globals.LastMethodMaterial = nullptr;
      KX_Globals.FogBlendState = 7;
      // Blending is switched on first, so that reading FALSE afterwards proves the member turned
      // it off and did not merely find it off.
      KX_Globals.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      c.fn();
      EXPECT_EQ(KX_Globals.FogBlendState, 0) << nullVertices;
      EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << nullVertices;
      EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE)) << nullVertices;
    }
  }
}

// The switch follows the marks: on for a face past the fog start, off again
// for the next near face, and nothing at all for a run of like faces.
TEST_F(MethodFog, SwitchBlendsOnlyWhileAVertexIsMarked) {
  const int32_t m = AddMaterial(82, 255, 255, 255);
  KX_Globals.LastMethodState = -1;
  FrameMesh mesh;
  OneFace(mesh, m, 10, 10, 10);
  // The intensities are zeroed because a shaded corner is marked even in front of the fog, as the
  // end of this test shows. With zero, the marks depend on depth alone.
  KX_Globals.MethodFace->Shade[0].Intensity = KX_Globals.MethodFace->Shade[1].Intensity =
      KX_Globals.MethodFace->Shade[2].Intensity = 0.0f;
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(KX_Globals.FogBlendState, 0);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));

  // One marked corner is enough to blend the whole face. Its alpha is 255 x (1 - (25 - 20) x 0.1)
  // = 127.5, while the near corners keep 255.
  KX_Face& far = OneFace(mesh, m, 10, 25, 10);  // corner 1 halfway into the fog
  for (auto& s : far.Shade) s.Intensity = 0.0f;
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(KX_Globals.MethodVertices[1]->LitMaterial, kFogTestMark);
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[1]->LitAlpha, 127.5f);
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[0]->LitAlpha, 255.0f);
  EXPECT_EQ(KX_Globals.FogBlendState, 1);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAARG2), DWORD(D3DTA_DIFFUSE));

  // The fog has moved to another corner, but the switch already stands at 1, so no device call is
  // expected.
  KX_Face& far2 = OneFace(mesh, m, 25, 10, 10);
  for (auto& s : far2.Shade) s.Intensity = 0.0f;
  uint64_t before = StateChanges();
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(StateChanges(), before) << "a second fogged face costs nothing";

  KX_Face& near = OneFace(mesh, m, 10, 10, 10);
  for (auto& s : near.Shade) s.Intensity = 0.0f;
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(KX_Globals.FogBlendState, 0);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));

  // Without Gouraud-alpha blending only the alpha operation follows.
  KX_Globals.CanAlphaBlend = 0;
  // The switch still goes to 1 and the alpha operation is still set, but the blend flag stays
  // FALSE as the near face before left it.
  KX_Face& far3 = OneFace(mesh, m, 25, 10, 10);
  for (auto& s : far3.Shade) s.Intensity = 0.0f;
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(KX_Globals.FogBlendState, 1);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));

  // A shaded corner is marked although near: blended at alpha 255.
  KX_Globals.CanAlphaBlend = 1;
  // This unshaded near face brings the switch back to 0 first. If it stayed at 1 from the step
  // above, the shaded face would match the cache and blending, left off there, would not be turned
  // on.
  KX_Face& near2 = OneFace(mesh, m, 10, 10, 10);
  for (auto& s : near2.Shade) s.Intensity = 0.0f;
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  OneFace(mesh, m, 10, 10, 10);
  KX_LightFunc_FOG_GOURAUD_TEXTURED();
  EXPECT_EQ(KX_Globals.MethodVertices[0]->LitMaterial, kFogTestMark);
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[0]->LitAlpha, 255.0f);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
}

TEST_F(MethodFog, WaterCornersTakeTheirOpacityFromTheFace) {
  // A set bit makes its corner opaque, a clear one leaves the material's alpha of 64. Bit 0
  // belongs to corner 0, bit 2 to corner 1 and bit 1 to corner 2, so 0x05 gives 255, 255, 64.
  const struct {
    uint16_t bits;
    float alpha[3];
  } cases[] = {
      {0x05, {255, 255, 64}}, {0x01, {255, 64, 64}}, {0x04, {64, 255, 64}}, {0x02, {64, 64, 255}},
      {0x307, {255, 255, 255}},  // the high byte is not read
  };
  for (const auto& c : cases) {
    FrameMesh mesh;
    KX_Face& face = OneFace(mesh, AddMaterial(93, 255, 255, 255, 64), 10, 10, 10);
    face.Material2 = c.bits;
    KX_LightFunc_WATER_SPECIAL();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[i]->LitAlpha, c.alpha[i]) << c.bits;
  }
  // The fogged form fades each relit corner after its alpha.
  FrameMesh mesh;
  // Corner 0 is opaque by its bit and halfway into the fog, 255 x 0.5 = 127.5. Corner 1 lies
  // before the fog and keeps 64; corner 2, at 35, is past the end and fades to 0.
  KX_Face& face = OneFace(mesh, AddMaterial(94, 255, 255, 255, 64), 25, 10, 35);
  face.Material2 = 0x01;
  KX_LightFunc_FOG_WATER_SPECIAL();
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[0]->LitAlpha, 127.5f);
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[1]->LitAlpha, 64.0f);
  EXPECT_FLOAT_EQ(KX_Globals.MethodVertices[2]->LitAlpha, 0.0f);
  EXPECT_EQ(KX_Globals.MethodVertices[2]->LitMaterial, kFogTestMark);
}

// A textured square halfway into the fog blends at 255 x (1 - t) over the
// background; past the fog end the texture-alpha members discard it.
TEST_F(MethodFog, FadedSquaresReadBackAsComputed) {
  // The texture is red and the background blue. Halfway, both contribute about 127.5, which gives
  // 0xFF800080; past the end the background shows unchanged, whether the square blends at alpha 0
  // or is discarded.
  const struct {
    const char* name;
    int32_t method;
    float z;
    D3DCOLOR expect;
  } cases[] = {
      {"FOG_DECAL near", 78, 10, 0xFFFF0000},
      {"FOG_DECAL halfway", 78, 25, 0xFF800080},
      {"FOG_GOURAUD_TEXTURED past the end", 82, 40, 0xFF0000FF},
      {"FOG_XDECAL halfway", 79, 25, 0xFF800080},
      {"FOG_XDECAL past the end discards", 79, 40, 0xFF0000FF},
  };
  IDirect3DDevice8* d = KX_Globals.Device;
  KX_AllocTextures(8);
  KX_SetTextureFormat(16);
  for (const auto& c : cases) {
    // The pixels are allocated anew for each case and handed to KX_AddTexture32; the test does not
    // free them itself.
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(4));
    const uint8_t red[4] = {255, 0, 0, 255};
    std::memcpy(pixels, red, 4);
    // The cases reuse one texture name, so the texture of the case before is deleted before the
    // name is added again.
    KX_DeleteTexture("fog");
    const int32_t texture = KX_AddTexture32("fog", pixels, 1, 1);
    const int32_t m = AddMaterial(c.method, 255, 255, 255);
    KX_Globals.MaterialTable[m].Texture = texture;
    FrameMesh mesh;
    AddSquare(mesh, m, 0, 0, c.z / 2, c.z);
    for (KX_Face& f : mesh.faces)
      for (auto& s : f.Shade) s.Intensity = 0.0f;
    // Bright light so the lit members draw the texture as it is.
    KX_Globals.FogBlendState = 0;
    // The device flag is reset together with the cached switch. If the two disagreed, a case could
    // skip the device calls it needs and draw with the blending of the case before.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Clear(0xFF0000FF);
    KX_NewFrame();
    Queue(mesh);
    KX_RenderFrame();
    const D3DCOLOR got = Pixel(32, 32);
    // The shifts 0, 8 and 16 compare blue, green and red; the alpha of the target is not checked.
    // The tolerance of 2 leaves room for rounding 127.5.
    for (int s = 0; s < 24; s += 8)
      EXPECT_NEAR(int((got >> s) & 0xFF), int((c.expect >> s) & 0xFF), 2) << c.name << std::hex << " " << got;
  }
  KX_DeleteAllTextures();
}

}  // namespace
