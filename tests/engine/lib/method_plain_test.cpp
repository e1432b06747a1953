// The plain rendering methods: state sets and their cache, the phase-1
// patterns, the vertex phases, and what each kind draws.
#include <cstring>
#include <vector>

#include "KX_Memory.h"
#include "KX_MethodPlain.h"
#include "KX_Texture.h"
#include "frame_fixture.h"

namespace {

// The LitMaterial value that marks a vertex as lit for no particular material, so that a later
// face lights it again whatever material it has.
constexpr uint16_t kRelight = 0xFFFF;

// Fixture for calling a rendering method directly, outside the frame loop. Each test starts with
// StartOnePass done, and OneFace then prepares the globals the method reads, so a test only has to
// call the member and look at the device or the vertices.
class MethodPlain : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // If this fails fatally SetUp ends with a failure, and GoogleTest then does not run the test
    // body on a device that is not ready.
    ASSERT_NO_FATAL_FAILURE(StartOnePass());
  }

  // One face of the material, pointed at, with the flags given.
  KX_Face& OneFace(FrameMesh& mesh, int32_t m, int32_t setStates, int32_t lightVertices) {
    // The face is added at the end of the mesh, which is why Point can find it at size() - 1. The
    // globals then refer to this mesh, so the mesh has to outlive the method call.
    KX_Face& face = AddFace(mesh, m, At(-5, 5, 10), At(5, 5, 10), At(-5, -5, 10));
    Point(mesh, mesh.faces.size() - 1, m);
    // The flags pick the phases of the next call: 1 and 0 apply states without touching vertices,
    // 0 and 1 light vertices, though the unguarded members apply their states even then.
    KX_Globals.MethodSetStates = setStates;
    KX_Globals.MethodLightVertices = lightVertices;
    return face;
  }
};

// One row for each member with the number it must leave in LastMethodState. The repeat count
// covers only the pipeline; with the pipeline off a repeated call is expected to change nothing,
// except for set 69.
const struct Member {
  const char* name;
  KX_RenderMethod fn;
  int32_t stateSet;
  int32_t repeatChangesOnPipeline;  // state calls of a repeated call with the pipeline on
} kMembers[] = {
    {"WIRE", KX_LightFunc_WIRE, 1, 0},
    {"CFLAT", KX_LightFunc_CFLAT, 2, 0},
    {"FLAT", KX_LightFunc_FLAT, 3, 1},
    {"CGOURAUD", KX_LightFunc_CGOURAUD, 4, 1},
    {"GOURAUD", KX_LightFunc_GOURAUD, 5, 1},
    {"DECAL", KX_LightFunc_DECAL, 8, 0},
    {"XDECAL", KX_LightFunc_XDECAL, 10, 0},
    {"TREES", KX_LightFunc_TREES, 132, 0},
    {"CFLATTEXT", KX_LightFunc_CFLATTEXT, 14, 0},
    {"XCFLATTEXT", KX_LightFunc_XCFLATTEXT, 16, 0},
    {"FLATTEXT", KX_LightFunc_FLATTEXT, 18, 0},
    {"XFLATTEXT", KX_LightFunc_XFLATTEXT, 20, 0},
    {"CGOURAUDTEXT", KX_LightFunc_CGOURAUDTEXT, 26, 0},
    {"XCGOURAUDTEXT", KX_LightFunc_XCGOURAUDTEXT, 28, 0},
    {"GOURAUDTEXT", KX_LightFunc_GOURAUDTEXT, 32, 0},
    {"XGOURAUDTEXT", KX_LightFunc_XGOURAUDTEXT, 34, 0},
    {"TRANSTEXT", KX_LightFunc_TRANSTEXT, 38, 0},
    {"XTRANSTEXT", KX_LightFunc_XTRANSTEXT, 40, 0},
    {"LIGHTMAPA", KX_LightFunc_LIGHTMAPA, 69, 1},  // fog off on every call
    {"LIGHTMAPM", KX_LightFunc_LIGHTMAPM, 70, 0},
    {"TRANSGOUR", KX_LightFunc_TRANSGOUR, 71, 3},  // environment and cull steps on every call
    {"TRANSGOURTEX", KX_LightFunc_TRANSGOURTEX, 72, 0},
    {"RGBGOUR", KX_LightFunc_RGBGOUR, 73, 3},
    {"RGBTEX", KX_LightFunc_RGBTEX, 74, 0},
    {"RGBGOUR_DYN", KX_LightFunc_RGBGOUR_DYN, 75, 3},
    {"RGBTEX_DYN", KX_LightFunc_RGBTEX_DYN, 76, 0},
};

// Calls each member twice on the same face. The first call must record its state set and material,
// and the second must find both cached and make only the few state calls that lie outside the
// cache.
TEST_F(MethodPlain, EveryMemberAppliesItsStateSetOnceAndRemembersIt) {
  for (int pipeline = 0; pipeline < 2; ++pipeline) {
    for (const Member& m : kMembers) {
      KX_Globals.D3DPipeline = pipeline;
      FrameMesh mesh;
      OneFace(mesh, AddMaterial(5, 255, 255, 255), 1, 0);
      // Both halves of the cache are emptied, so nothing left by the previous row can make the
      // first call skip its states.
      KX_Globals.LastMethodState = -1;
      KX_Globals.LastMethodMaterial = nullptr;
      m.fn();
      EXPECT_EQ(KX_Globals.LastMethodState, m.stateSet) << m.name;
      EXPECT_EQ(KX_Globals.LastMethodMaterial, KX_Globals.MethodMaterial) << m.name;
      const uint64_t before = StateChanges();
      m.fn();
      // On the pipeline the table decides, otherwise only set 69 counts. FLAT therefore gives 1
      // and then 0 with the pipeline off, while LIGHTMAPA gives 1 in both rounds because its fog
      // step always runs.
      const uint64_t expected = pipeline ? m.repeatChangesOnPipeline : m.stateSet == 69 ? 1 : 0;
      EXPECT_EQ(StateChanges() - before, expected) << m.name << " pipeline " << pipeline;
    }
  }
  // KX_Globals is shared by the tests, so the flag changed by the loop is put back.
  KX_Globals.D3DPipeline = 0;
}

// Each row names one state that tells its kind from the others, with the value the device must
// hold after a single call. A member may appear in several rows, and LIGHTMAPA appears with the
// pipeline both off and on because its colour step differs there.
TEST_F(MethodPlain, StateSetsHoldEachKindsTellingStates) {
  const struct {
    const char* name;
    KX_RenderMethod fn;
    int32_t pipeline;
    bool stage;  // a stage-0 state, else a render state
    DWORD state, value;
  } cases[] = {
      {"WIRE unlit", KX_LightFunc_WIRE, 0, false, D3DRS_LIGHTING, FALSE},
      {"CFLAT lit", KX_LightFunc_CFLAT, 0, false, D3DRS_LIGHTING, TRUE},
      {"FLAT flat", KX_LightFunc_FLAT, 0, false, D3DRS_SHADEMODE, D3DSHADE_FLAT},
      {"GOURAUD from diffuse", KX_LightFunc_GOURAUD, 0, true, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
      {"DECAL texture", KX_LightFunc_DECAL, 0, true, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"XDECAL blends", KX_LightFunc_XDECAL, 0, false, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {"XDECAL cuts at 1", KX_LightFunc_XDECAL, 0, false, D3DRS_ALPHAREF, 1},
      {"TREES cuts at 128", KX_LightFunc_TREES, 0, false, D3DRS_ALPHAREF, 128},
      {"TREES opaque", KX_LightFunc_TREES, 0, false, D3DRS_ALPHABLENDENABLE, FALSE},
      {"TREES texture alpha times vertex", KX_LightFunc_TREES, 0, true, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
      {"TRANSTEXT vertex alpha", KX_LightFunc_TRANSTEXT, 0, true, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
      {"XTRANSTEXT both alphas", KX_LightFunc_XTRANSTEXT, 0, true, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
      {"LIGHTMAPA adds", KX_LightFunc_LIGHTMAPA, 0, false, D3DRS_DESTBLEND, D3DBLEND_ONE},
      {"LIGHTMAPA fog off", KX_LightFunc_LIGHTMAPA, 0, false, D3DRS_FOGENABLE, FALSE},
      {"LIGHTMAPA modulates", KX_LightFunc_LIGHTMAPA, 0, true, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {"LIGHTMAPA texture alone on the pipeline", KX_LightFunc_LIGHTMAPA, 1, true, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
      {"LIGHTMAPA flat on the pipeline", KX_LightFunc_LIGHTMAPA, 1, false, D3DRS_SHADEMODE, D3DSHADE_FLAT},
      {"LIGHTMAPM multiplies", KX_LightFunc_LIGHTMAPM, 0, false, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
      {"LIGHTMAPM zero source", KX_LightFunc_LIGHTMAPM, 0, false, D3DRS_SRCBLEND, D3DBLEND_ZERO},
      {"RGBGOUR vertex colours", KX_LightFunc_RGBGOUR, 1, false, D3DRS_COLORVERTEX, TRUE},
      {"RGBGOUR unlit", KX_LightFunc_RGBGOUR, 1, false, D3DRS_LIGHTING, FALSE},
      {"RGBTEX colour 1", KX_LightFunc_RGBTEX, 1, false, D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {"RGBGOUR_DYN lit", KX_LightFunc_RGBGOUR_DYN, 1, false, D3DRS_LIGHTING, TRUE},
      {"RGBTEX_DYN lit", KX_LightFunc_RGBTEX_DYN, 1, false, D3DRS_LIGHTING, TRUE},
  };
  for (const auto& c : cases) {
    KX_Globals.D3DPipeline = c.pipeline;
    // The opposite value first, so the method must set it.
    if (c.stage)
      KX_Globals.Device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(c.state), c.value + 1);
    else
      KX_Globals.Device->SetRenderState(D3DRENDERSTATETYPE(c.state), c.value + 1);
    FrameMesh mesh;
    OneFace(mesh, AddMaterial(5, 255, 255, 255), 1, 0);
    // Without this, neighbouring rows of one member could find its state number already recorded.
    // The call might then skip its states, and the wrong value set above would remain.
    KX_Globals.LastMethodState = -1;
    c.fn();
    const DWORD actual =
        c.stage ? StageState(0, D3DTEXTURESTAGESTATETYPE(c.state)) : RenderState(D3DRENDERSTATETYPE(c.state));
    EXPECT_EQ(actual, c.value) << c.name;
  }
  KX_Globals.D3DPipeline = 0;
}

// With states off and lighting on, XDECAL and XCFLATTEXT still record their state sets, while
// XFLATTEXT and XTRANSTEXT leave the -1 set before the call. This fixes which members have the
// guard, so adding or removing one shows up here.
TEST_F(MethodPlain, UnguardedTranslucentMembersApplyStatesWhenOnlyLighting) {
  const struct {
    KX_RenderMethod fn;
    int32_t expected;
  } cases[] = {{KX_LightFunc_XDECAL, 10}, {KX_LightFunc_XCFLATTEXT, 16}, {KX_LightFunc_XFLATTEXT, -1},
               {KX_LightFunc_XTRANSTEXT, -1}};
  for (const auto& c : cases) {
    FrameMesh mesh;
    OneFace(mesh, AddMaterial(7, 255, 255, 255), 0, 1);
    KX_Globals.LastMethodState = -1;
    KX_Globals.LastMethodMaterial = nullptr;
    c.fn();
    EXPECT_EQ(KX_Globals.LastMethodState, c.expected);
    EXPECT_EQ(KX_Globals.LastMethodMaterial, nullptr);  // no texture bound at add time
  }
}

TEST_F(MethodPlain, WithoutGouraudAlphaTheCutOutFormsLeaveAlphaStatesAlone) {
  KX_Globals.CanAlphaBlend = 0;
  IDirect3DDevice8* d = KX_Globals.Device;
  // These three values differ from what XDECAL sets when alpha blending is available, such as a
  // reference of 1, so finding them unchanged proves the call passed them by.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_ADD);
  d->SetRenderState(D3DRS_ALPHAREF, 77);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  FrameMesh mesh;
  OneFace(mesh, AddMaterial(7, 255, 255, 255), 1, 0);
  KX_LightFunc_XDECAL();
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_ADD));
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 77u);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  // The colour part is still applied, which shows that the method ran and left out only its alpha
  // states.
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
  // No cache reset is needed in between, as this member has another state set, 40 after 10. Unlike
  // XDECAL it does write the alpha operation, turning it off.
  KX_LightFunc_XTRANSTEXT();
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  KX_Globals.CanAlphaBlend = 1;
}

// The axis selects which two components of the view normal become u and v. The factor 0.000488 is
// about 0.5 / 1024, so components from -1024 to 1024 map to roughly 0 to 1. For (100, 200, 300)
// axis 0 gives (0.6464, 0.4024), axis 1 (0.4512, 0.3536) and axis 2 (0.5488, 0.4024).
TEST_F(MethodPlain, EnvironmentMappingByAxis) {
  const struct {
    uint8_t axis;
    bool written;
    float u, v;  // for the view normal (100, 200, 300)
  } cases[] = {
      {0, true, 0.5f + 0.000488f * 300, 0.5f - 0.000488f * 200},
      {1, true, 0.5f - 0.000488f * 100, 0.5f - 0.000488f * 300},
      {2, true, 0.5f + 0.000488f * 100, 0.5f - 0.000488f * 200},
      {3, false, 0, 0},
  };
  for (const auto& c : cases) {
    KX_Globals.D3DPipeline = 1;
    FrameMesh mesh;
    const int32_t m = AddMaterial(8, 255, 255, 255);
    KX_Globals.MaterialTable[m].EnvMap[0] = 1;
    KX_Globals.MaterialTable[m].EnvAxis[0] = c.axis;
    KX_Face& face = OneFace(mesh, m, 1, 1);
    for (int i = 0; i < 3; ++i) {
      face.Corners[i]->ViewNormal[0] = 100, face.Corners[i]->ViewNormal[1] = 200;
      face.Corners[i]->ViewNormal[2] = 300;
      // No axis yields 9, so a 9 afterwards means the coordinate was not written, as expected for
      // axis 3.
      face.Corners[i]->Transformed->ProjU = 9, face.Corners[i]->Transformed->ProjV = 9;
    }
    // The same idea for the device matrix: the 7 survives only if the call sets no texture
    // transform.
    D3DMATRIX sentinel{};
    sentinel.m[0][0] = 7;
    KX_Globals.Device->SetTransform(D3DTS_TEXTURE0, &sentinel);
    // Forgetting the material makes the call go through its texture and environment step again for
    // this row.
    KX_Globals.LastMethodMaterial = nullptr;
    KX_LightFunc_DECAL();
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACENORMAL));
    D3DMATRIX m0{};
    KX_Globals.Device->GetTransform(D3DTS_TEXTURE0, &m0);
    // Both sides are booleans: the marker must still be there exactly when the axis writes
    // nothing.
    EXPECT_EQ(m0.m[0][0] == 7, !c.written) << int(c.axis);
    const KX_TransformedVertex& v = *face.Corners[1]->Transformed;
    EXPECT_NEAR(v.ProjU, c.written ? c.u : 9, 1e-5) << int(c.axis);
    EXPECT_NEAR(v.ProjV, c.written ? c.v : 9, 1e-5) << int(c.axis);
  }
  // Axis 1 on the device: u = 0.5 + 0.5 nx, v = 0.5 - 0.5 nz.
  D3DMATRIX m1{};
  // The loop ended on axis 3, which writes no matrix, so the material it left current is switched
  // to axis 1 before the matrix is read.
  KX_Globals.MaterialTable[KX_Globals.MethodMaterialNumber].EnvAxis[0] = 1;
  KX_Globals.LastMethodMaterial = nullptr;
  // The loop's last mesh no longer exists here, so lighting is turned off and the call is left
  // with the device states alone.
  KX_Globals.MethodLightVertices = 0;
  KX_LightFunc_DECAL();
  KX_Globals.Device->GetTransform(D3DTS_TEXTURE0, &m1);
  EXPECT_EQ(m1.m[0][0], 0.5f);
  EXPECT_EQ(m1.m[2][1], -0.5f);
  // Direct3D multiplies row vectors, so row 3 holds the offset: v = -0.5 nz + 0.5, which is 0 for
  // nz = 1 and 1 for nz = -1.
  EXPECT_EQ(m1.m[3][1], 0.5f);
  KX_Globals.D3DPipeline = 0;
}

// Runs only the vertex phase and compares corner 0 with the marks put there before the call. Lit
// kinds add the ambient minimum of 1 to the shaded colour: red is 200 x 0.5 + 1 = 101 and blue 0 +
// 1 = 1. CFLAT only scales, so it gives 100 and keeps blue at 0.
TEST_F(MethodPlain, VertexPhasesWriteColourAlphaAndCoordinates) {
  struct Vertex3 {
    float r, g, b, a, u;
  };
  const struct {
    const char* name;
    KX_RenderMethod fn;
    float shade0;
    uint32_t packed;  // corner value when non-zero
    Vertex3 expected;
  } cases[] = {
      // Material colour (200, 100, 0), alpha 50; face u of corner 0 is 0.25;
      // before the call every vertex is (7, 7, 7), alpha 7, u 7.
      {"WIRE: material colour only", KX_LightFunc_WIRE, 0.5f, 0, {200, 100, 0, 7, 7}},
      {"CFLAT: shaded colour", KX_LightFunc_CFLAT, 0.5f, 0, {100, 50, 0, 7, 7}},
      {"FLAT: lighting plus shade, then limits", KX_LightFunc_FLAT, 0.5f, 0, {101, 51, 1, 7, 7}},
      {"FLAT: no shade", KX_LightFunc_FLAT, 0.0f, 0, {1, 1, 1, 7, 7}},
      {"DECAL: white, opaque, face uv", KX_LightFunc_DECAL, 0.5f, 0, {255, 255, 255, 255, 0.25f}},
      {"TRANSTEXT: material alpha", KX_LightFunc_TRANSTEXT, 0.5f, 0, {255, 255, 255, 50, 0.25f}},
      {"LIGHTMAPM: material colour and alpha", KX_LightFunc_LIGHTMAPM, 0.5f, 0, {200, 100, 0, 50, 0.25f}},
      {"RGBGOUR: packed corner colour", KX_LightFunc_RGBGOUR, 0, 0x00FF8040u, {64, 128, 255, 50, 7}},
      {"TRANSGOUR: lit with the material alpha", KX_LightFunc_TRANSGOUR, 0.5f, 0, {101, 51, 1, 50, 7}},
  };
  for (const auto& c : cases) {
    FrameMesh mesh;
    const int32_t m = AddMaterial(5, 200, 100, 0, 50);
    KX_Face& face = OneFace(mesh, m, 0, 1);
    face.U[0] = 0.25f;
    face.Shade[0].Intensity = c.shade0;
    // A packed corner colour has red in its low byte: 0x00FF8040 is red 0x40 = 64, green 0x80 =
    // 128 and blue 0xFF = 255.
    if (c.packed) face.Shade[0].Color = c.packed;
    for (int i = 0; i < 3; ++i) {
      KX_TransformedVertex& v = *face.Corners[i]->Transformed;
      // A field that still holds 7 after the call was not written; the expected rows use 7 for
      // exactly that, as in WIRE's alpha and u.
      v.LitColor[0] = v.LitColor[1] = v.LitColor[2] = v.LitAlpha = v.ProjU = 7;
    }
    const uint64_t before = StateChanges();
    // DECAL must not find its states already recorded, or it would make no state calls and the
    // comparison below would fail for it.
    KX_Globals.LastMethodState = -1;
    c.fn();
    // Only the unguarded DECAL applies its states while only lighting.
    EXPECT_EQ(StateChanges() == before, c.fn != KX_LightFunc_DECAL) << c.name;
    const KX_TransformedVertex& v = *face.Corners[0]->Transformed;
    EXPECT_FLOAT_EQ(v.LitColor[0], c.expected.r) << c.name;
    EXPECT_FLOAT_EQ(v.LitColor[1], c.expected.g) << c.name;
    EXPECT_FLOAT_EQ(v.LitColor[2], c.expected.b) << c.name;
    EXPECT_FLOAT_EQ(v.LitAlpha, c.expected.a) << c.name;
    EXPECT_FLOAT_EQ(v.ProjU, c.expected.u) << c.name;
  }
}

// With SecondProjection on, the coordinates already in the transformed vertex win over those of
// the face, so u stays 0.75 and does not become 0.25.
TEST_F(MethodPlain, SecondProjectionKeepsTheTransformsCoordinates) {
  KX_Settings.SecondProjection = 1;
  FrameMesh mesh;
  KX_Face& face = OneFace(mesh, AddMaterial(8, 255, 255, 255), 0, 1);
  face.U[0] = 0.25f;
  face.Corners[0]->Transformed->ProjU = 0.75f;
  KX_LightFunc_DECAL();
  EXPECT_EQ(face.Corners[0]->Transformed->ProjU, 0.75f);
  KX_Settings.SecondProjection = 0;
}

// A vertex remembers in LitMaterial which material it was lit for, and a second face of that
// material may skip it. The test shows which members trust that mark and which light the vertex
// again.
TEST_F(MethodPlain, SharedVerticesAreLitOncePerMaterialUnlessShadedOrDynamic) {
  // Two faces of one material share corner 0; the first face's shade there
  // is 0.5 and the second's 0.
  const struct {
    const char* name;
    KX_RenderMethod fn;
    float secondRed;  // corner 0's red after the second face
  } cases[] = {
      {"GOURAUD keeps the first face's colour", KX_LightFunc_GOURAUD, 101},
      {"GOURAUDTEXT relights the shaded corner", KX_LightFunc_GOURAUDTEXT, 1},
  };
  for (const auto& c : cases) {
    FrameMesh mesh;
    const int32_t m = AddMaterial(5, 200, 100, 0);
    AddFace(mesh, m, At(-5, 5, 10), At(5, 5, 10), At(-5, -5, 10));
    AddFace(mesh, m, At(-5, 5, 10), At(5, 5, 10), At(-5, -5, 10));
    KX_Face& second = mesh.faces[1];
    // Both faces now use one vertex record, so what the first face leaves there is what the second
    // finds.
    second.Corners[0] = mesh.faces[0].Corners[0];
    // The two shades give different reds, 200 x 0.5 + 1 = 101 and 200 x 0 + 1 = 1, so the value
    // left in the shared corner tells which face lit it last.
    for (int i = 0; i < 3; ++i) mesh.faces[0].Shade[i].Intensity = i == 0 ? 0.5f : 0.0f;
    for (int i = 0; i < 3; ++i) second.Shade[i].Intensity = 0.0f;
    KX_Globals.MethodSetStates = 0;
    KX_Globals.MethodLightVertices = 1;
    Point(mesh, 0, m);
    c.fn();
    EXPECT_FLOAT_EQ(mesh.faces[0].Corners[0]->Transformed->LitColor[0], 101) << c.name;
    Point(mesh, 1, m);
    c.fn();
    EXPECT_FLOAT_EQ(second.Corners[0]->Transformed->LitColor[0], c.secondRed) << c.name;
  }

  // RGBGOUR_DYN leaves its vertices to be lit again by any later face.
  FrameMesh mesh;
  const int32_t rgb = AddMaterial(75, 200, 100, 0);
  KX_Face& face = OneFace(mesh, rgb, 0, 1);
  face.Shade[0].Color = 0x00000010u;
  KX_LightFunc_RGBGOUR_DYN();
  const KX_TransformedVertex& v = *face.Corners[0]->Transformed;
  EXPECT_EQ(v.LitMaterial, kRelight);
  EXPECT_FLOAT_EQ(v.LitColor[0], 16 + 1);  // the packed red plus the unlit minimum
  // The same face is now drawn with a plain material and no shade. The red must fall from 17 to 1,
  // and the mark must change from the relight value to this material's number.
  const int32_t other = AddMaterial(5, 200, 100, 0);
  Point(mesh, 0, other);
  for (KX_Shade& s : face.Shade) s.Intensity = 0;
  KX_LightFunc_GOURAUD();
  EXPECT_FLOAT_EQ(v.LitColor[0], 1);
  EXPECT_EQ(v.LitMaterial, other);
}

// What each kind draws: a 2 x 1 texture across a square, point sampled,
// over a cleared background, read back at the left and the right texel.
TEST_F(MethodPlain, EachKindDrawsItsBlend) {
  // The members stand in the byte order of the pixel buffer, so a texel can be copied into it as
  // four bytes.
  struct Texel {
    uint8_t r, g, b, a;
  };
  const struct {
    const char* name;
    int32_t method;
    Texel left, right;
    // The value 9 marks a material colour or alpha that must not show in the picture, as with
    // DECAL, which draws white and opaque vertices.
    float colour[3], alpha;
    // D3DCOLOR holds alpha, red, green and blue from the high byte down, the reverse of the corner
    // colours for red and blue. The corner value 0x00FF8040 is therefore expected as 0xFF4080FF.
    D3DCOLOR background, expectLeft, expectRight;
  } cases[] = {
      {"DECAL shows the texture", 8, {255, 0, 0, 255}, {0, 255, 0, 255}, {9, 9, 9}, 9, 0xFF0000FF, 0xFFFF0000,
       0xFF00FF00},
      {"XDECAL discards alpha 0", 7, {255, 0, 0, 0}, {0, 255, 0, 255}, {9, 9, 9}, 9, 0xFF0000FF, 0xFF0000FF,
       0xFF00FF00},
      {"TREES discards below 128", 132, {255, 0, 0, 100}, {0, 255, 0, 200}, {9, 9, 9}, 9, 0xFF0000FF,
       0xFF0000FF, 0xFF00FF00},
      {"CFLATTEXT modulates the shaded colour", 12, {255, 255, 255, 255}, {255, 0, 0, 255}, {100, 50, 24}, 9,
       0xFF000000, 0xFF643218, 0xFF640000},
      {"LIGHTMAPA adds texture times colour", 69, {100, 100, 100, 255}, {0, 0, 200, 255}, {255, 255, 255}, 255,
       0xFF320000, 0xFF966464, 0xFF3200C8},
      {"LIGHTMAPM multiplies the frame", 70, {128, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 255}, 255,
       0xFFC8C8C8, 0xFF64C800, 0xFFC8C8C8},
      {"RGBTEX takes the corner colours", 74, {255, 255, 255, 255}, {255, 255, 255, 255}, {9, 9, 9}, 255,
       0xFF000000, 0xFF4080FF, 0xFF4080FF},
  };
  IDirect3DDevice8* d = KX_Globals.Device;
  KX_AllocTextures(8);
  KX_SetTextureFormat(16);
  for (const auto& c : cases) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(8));
    std::memcpy(pixels, &c.left, 4);
    std::memcpy(pixels + 4, &c.right, 4);
    // Every row uses the same name, so the previous row's texture has to go before new pixels are
    // added under it.
    KX_DeleteTexture("kind");
    const int32_t texture = KX_AddTexture32("kind", pixels, 2, 1);
    const int32_t m = AddMaterial(c.method, c.colour[0], c.colour[1], c.colour[2], c.alpha);
    KX_Globals.MaterialTable[m].Texture = texture;
    FrameMesh mesh;
    AddSquare(mesh, m, 0, 0, 5, 10);
    // The first triangle has (0,0), (1,0), (0,1) and the second (1,0), (1,1), (0,1), so u runs
    // once from 0 to 1 across the square and each texel covers one half.
    const float u[2][3] = {{0, 1, 0}, {1, 1, 0}}, v[2][3] = {{0, 0, 1}, {0, 1, 1}};
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < 3; ++i) {
        mesh.faces[f].U[i] = u[f][i], mesh.faces[f].V[i] = v[f][i];
        mesh.faces[f].Shade[i].Color = 0x00FF8040u;  // RGB corners; a shade of 1 read as a float
        // Kinds other than RGBTEX read the field as an intensity; 1 leaves the material colour
        // unscaled, so 100, 50, 24 arrives as 0x64, 0x32, 0x18.
        if (c.method != 74) mesh.faces[f].Shade[i].Intensity = 1.0f;
      }
    // Linear filtering would mix the two texels near the middle, and the samples could no longer
    // be compared with one texel each.
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    Clear(c.background);
    KX_NewFrame();
    Queue(mesh);
    KX_RenderFrame();
    // Compares blue, green and red in bits 0 to 23 and ignores alpha. A difference of up to 2 per
    // channel is allowed for rounding in the blending.
    const auto near = [](D3DCOLOR a, D3DCOLOR b) {
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 2) return false;
      return true;
    };
    // One sample is taken in each half, at different heights as well, so that both triangles and
    // both texels come into play.
    EXPECT_PRED2(near, Pixel(20, 24), c.expectLeft) << c.name;
    EXPECT_PRED2(near, Pixel(44, 40), c.expectRight) << c.name;
  }
  KX_DeleteAllTextures();
}

// LIGHTMAPA turns fog off while it draws, so the renderer has to turn it on again afterwards. The
// first round checks this after the alpha pass and again after the frame, the second after the
// frame alone.
TEST_F(MethodPlain, FogComesBackAfterAStoredLightMap) {
  KX_Settings.FogEnabled = 1;
  KX_Globals.CanFogVertex = 1;
  FrameMesh mesh;
  AddSquare(mesh, AddMaterial(69, 255, 255, 255), 0, 0, 5, 10);
  for (bool alphaPass : {true, false}) {
    KX_Globals.Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    KX_NewFrame();
    Queue(mesh);
    if (alphaPass) {
      KX_RenderAlphaPolys();
      EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
    }
    KX_RenderFrame();
    // State set 69 shows that the light map really was the last thing drawn, so the fog found on
    // below was switched back after it and did not simply stay on.
    EXPECT_EQ(KX_Globals.LastMethodState, 69);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
  }
  KX_Settings.FogEnabled = 0;
}

}  // namespace
