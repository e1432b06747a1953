// View-volume clipping of triangles, lines and wire edges, and the device
// vertices the software path draws.
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "KX_Clip.h"
#include "KX_Transform.h"
#include "KX_TransformInternal.h"
#include "frame_fixture.h"

namespace {

constexpr int32_t kCFlat = 2;

class FrameClip : public FrameTest {
 protected:
  // The current method context for clipping faces of a fresh material;
  // stored (translucent) unless draw is set.
  void Prepare(bool draw, uint8_t twoSided = 0) {
    ASSERT_NO_FATAL_FAILURE(StartFrames());
    const int32_t m = AddMaterial(kCFlat, 255, 0, 0, 255, twoSided);
    KX_Globals.MethodMaterial = &KX_Globals.MaterialTable[m];
    KX_Globals.MethodMaterial->TexLayers = 1;
    KX_Globals.MethodSetStates = draw ? 1 : 0;
    KX_Settings.PolygonSortMode = 2;
    KX_NewFrame();
  }

  static KX_TransformedVertex Coloured(KX_TransformedVertex v, float r, float g, float b, float a, float u, float t) {
    v.LitColor[0] = r, v.LitColor[1] = g, v.LitColor[2] = b;
    v.LitAlpha = a, v.ProjU = u, v.ProjV = t;
    return v;
  }

  static const KX_TransformedVertex& Stored(int triangle, int corner) {
    return KX_Globals.TransformedVertices[triangle].Corners[corner].Vertex;
  }
};

TEST_F(FrameClip, NearCutGivesTwoPiecesOnTheNearPlaneWithLinearValues) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  KX_TransformedVertex a = Coloured(At(-5, 5, 10), 200, 0, 100, 255, 0, 0);
  KX_TransformedVertex b = Coloured(At(0.5f, 0, 0.5f), 0, 100, 200, 55, 1, 2);
  KX_TransformedVertex c = Coloured(At(-5, -5, 10), 100, 50, 0, 155, 0, 1);
  ASSERT_EQ(b.Outcode, 0x20);
  KX_ClipAndRenderTri(&a, &b, &c, 0x20);
  ASSERT_EQ(KX_Globals.ElementCount, 2);
  // Pieces (a, P, c) and (P, Q, c): P on a-b and Q on c-b, both at
  // t = (10 - near) / (10 - 0.5) from the inside end.
  const float t = (10.0f - kNear) / 9.5f;
  const KX_TransformedVertex* ends[2][2] = {{&a, &b}, {&c, &b}};
  const KX_TransformedVertex* made[2] = {&Stored(0, 1), &Stored(1, 1)};
  for (int k = 0; k < 2; ++k) {
    const KX_TransformedVertex& in = *ends[k][0];
    const KX_TransformedVertex& out = *ends[k][1];
    const KX_TransformedVertex& v = *made[k];
    auto lerp = [t](float x, float y) { return x * (1 - t) + y * t; };
    EXPECT_NEAR(v.ViewZ, kNear, 1e-5);
    EXPECT_NEAR(v.ViewX, lerp(in.ViewX, out.ViewX), 1e-5);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(v.LitColor[ch], lerp(in.LitColor[ch], out.LitColor[ch]), 1e-3);
    EXPECT_NEAR(v.LitAlpha, lerp(in.LitAlpha, out.LitAlpha), 1e-3);
    EXPECT_NEAR(v.ProjU, lerp(in.ProjU, out.ProjU), 1e-5);
    EXPECT_NEAR(v.ProjV, lerp(in.ProjV, out.ProjV), 1e-5);
    EXPECT_EQ(v.Outcode, 0);  // projected when the piece was finished
    EXPECT_NEAR(v.ScreenX, 32 + 32 * v.ViewX / v.ViewZ, 1e-3);
  }
  // Q is also the first corner of the second piece's pair (P, Q, c).
  EXPECT_NEAR(Stored(1, 0).ViewZ, kNear, 1e-5);
  EXPECT_EQ(Stored(0, 0).ViewX, a.ViewX);
  KX_RenderFrame();
}

TEST_F(FrameClip, AVertexMadeAtTheNearPlaneBeyondTheRightIsCutAgain) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  KX_TransformedVertex inside = At(0, 0, 10), outside = At(30, 0, -10), made{};
  KX_ClipEdge(0x20, &inside, &outside, &made);
  EXPECT_EQ(made.Outcode, 0x90);

  KX_TransformedVertex c = At(0, -5, 10);
  KX_ClipAndRenderTri(&inside, &outside, &c, 0x20);
  ASSERT_GT(KX_Globals.ElementCount, 0);
  for (int i = 0; i < KX_Globals.ElementCount; ++i)
    for (int k = 0; k < 3; ++k) {
      const KX_TransformedVertex& v = Stored(i, k);
      EXPECT_GE(v.ViewZ, kNear - 1e-4f);
      EXPECT_LE(v.ViewX, v.ViewZ + 1e-4f);
    }
  KX_RenderFrame();
}

TEST_F(FrameClip, ATriangleWhollyLeftProducesNothing) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  KX_TransformedVertex a = At(-30, 5, 10), b = At(-20, 5, 10), c = At(-30, -5, 10);
  KX_ClipAndRenderTri(&a, &b, &c, 0x20);
  EXPECT_EQ(KX_Globals.ElementCount, 0);
  KX_RenderFrame();
}

TEST_F(FrameClip, LinesDrawFromTheInsideEndOrNotAtAll) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  KX_TransformedVertex front1 = At(0, 0, 0.5f), front2 = At(1, 0, 0.25f), inside = At(-5, 0, 10);
  uint64_t before = Draws();
  KX_ClipAndRenderLine(&front1, &front2, 0x20);
  EXPECT_EQ(Draws(), before);
  KX_ClipAndRenderLine(&front1, &inside, 0x20);
  EXPECT_EQ(Draws(), before + 1);
  const float* drawn = KX_LastDeviceVertices(1);
  EXPECT_FLOAT_EQ(drawn[0], inside.ScreenX);  // the inside end first
  EXPECT_NEAR(drawn[8 + 3], 1.0f / kNear, 1e-4);  // the made end lies on the near plane
  KX_RenderFrame();
}

TEST_F(FrameClip, WireEdgesOfABackFaceAreNotDrawn) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  FrameMesh mesh;
  KX_Face& face = AddFace(mesh, 0, At(-5, 5, 10), At(1, 0, 0), At(-5, -5, 10));
  KX_Globals.MethodFace = &face;
  KX_TransformedVertex* v[3] = {face.Corners[0]->Transformed, face.Corners[1]->Transformed,
                                face.Corners[2]->Transformed};
  uint64_t before = Draws();
  KX_ClipAndRenderWire(v[0], v[2], v[1], 0x20);  // turned away
  EXPECT_EQ(Draws(), before);
  KX_ClipAndRenderWire(v[0], v[1], v[2], 0x20);
  EXPECT_EQ(Draws(), before + 3);
  KX_RenderFrame();
}

TEST_F(FrameClip, DeviceVerticesPackColourRoundedAndFogFromTheRange) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  KX_Settings.FogEnabled = 1;
  KX_Globals.CanFogVertex = 1;
  KX_Settings.FogStart = 100, KX_Settings.FogEnd = 200, KX_Settings.FogScale = 1.0f / 100;
  KX_Globals.FogColorR = 0x1FF, KX_Globals.FogColorG = 0x80, KX_Globals.FogColorB = 0x20;
  KX_TransformedVertex a = Coloured(At(-5, 5, 150), 127.5f, 126.5f, 0.4f, 254.5f, 0, 0);
  KX_TransformedVertex b = At(5, 5, 250), c = At(-5, -5, 50);
  const struct {
    uint8_t secondProjection;
    float rhw;
  } cases[] = {{0, 1.0f / 150}, {1, 1.0f}};
  for (const auto& k : cases) {
    KX_Settings.SecondProjection = k.secondProjection;
    KXGFX_LoadTriangle(&a, &b, &c);
    KX_DrawLoadedTriangle();
    const float* d = KX_LastDeviceVertices(1);
    EXPECT_FLOAT_EQ(d[3], k.rhw);
    DWORD diffuse, specular[3];
    std::memcpy(&diffuse, &d[4], 4);
    for (int i = 0; i < 3; ++i) std::memcpy(&specular[i], &d[i * 8 + 5], 4);
    EXPECT_EQ(diffuse, 0xFE807E00u);  // ties to even: 254.5 -> 254, 127.5 -> 128, 126.5 -> 126
    EXPECT_EQ(specular[0], 0x7FFF8020u);  // depth 150: (1 - 0.5) x 255 = 127
    EXPECT_EQ(specular[1], 0x00FF8020u);  // beyond the end
    EXPECT_EQ(specular[2], 0xFFFF8020u);  // before the start
  }
  KX_Settings.SecondProjection = 0;
  KX_Settings.FogEnabled = 0;
  KX_RenderFrame();
}

TEST_F(FrameClip, SecondProjectionBitTwoMovesStageOneCoordinates) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  KX_Globals.MethodMaterial->TexLayers = 2;
  KX_Globals.MethodUVSetCount = 1;
  float stage[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  KX_Globals.MethodUVSets[0] = stage;
  KX_Settings.SecondProjCentreX = 0.5f, KX_Settings.SecondProjCentreY = 0.5f;
  KX_Settings.SecondProjScaleX = 0.45f, KX_Settings.SecondProjScaleY = 0.45f;
  KX_TransformedVertex a = At(-5, 5, 10), b = At(5, 5, 10), c = At(-5, -5, 10);
  constexpr int kWords = 6 + 2 * 2;
  KX_Settings.SecondProjection = 1;
  KXGFX_LoadTriangleStaged(&a, &b, &c);
  const float* d = KX_LastDeviceVertices(2);
  EXPECT_FLOAT_EQ(d[1 * kWords + 3], 1.0f);
  EXPECT_FLOAT_EQ(d[1 * kWords + 8], stage[1]);  // corner 1's stage-1 u
  EXPECT_FLOAT_EQ(d[1 * kWords + 9], stage[4]);
  KX_Settings.SecondProjection = 3;
  KXGFX_LoadTriangleStaged(&a, &b, &c);
  EXPECT_FLOAT_EQ(d[1 * kWords + 8], 0.5f + 0.45f * 5 / 10);
  EXPECT_FLOAT_EQ(d[1 * kWords + 9], 0.5f - 0.45f * 5 / 10);
  KX_Settings.SecondProjection = 0;
  KX_Globals.MethodUVSetCount = 0;
  KX_RenderFrame();
}

// A set the segment's device buffers count but its faces lack is null:
// the staged vertices take 0 for it, a pass of its own the corner's own.
TEST_F(FrameClip, ASetCountedButAbsentGivesZeroOrTheOwnCoordinates) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  KX_Globals.MethodMaterial->TexLayers = 2;
  KX_Globals.MethodUVSetCount = 1;
  KX_Globals.MethodUVSets[0] = nullptr;
  KX_TransformedVertex a = At(-5, 5, 10), b = At(5, 5, 10), c = At(-5, -5, 10);
  b.ProjU = 0.25f, b.ProjV = 0.75f;
  constexpr int kWords = 6 + 2 * 2;
  KXGFX_LoadTriangleStaged(&a, &b, &c);
  const float* d = KX_LastDeviceVertices(2);
  EXPECT_FLOAT_EQ(d[1 * kWords + 8], 0.0f);
  EXPECT_FLOAT_EQ(d[1 * kWords + 9], 0.0f);
  KXGFX_LoadTriangleStagedPass(&a, &b, &c, 2);
  const float* p = KX_LastDeviceVertices(1);
  EXPECT_FLOAT_EQ(p[1 * 8 + 6], 0.25f);
  EXPECT_FLOAT_EQ(p[1 * 8 + 7], 0.75f);
  KX_Globals.MethodUVSetCount = 0;
  KX_RenderFrame();
}

// Staged vertices carry a coordinate pair per texture stage. Cut at the near
// plane with the made vertices a quarter of the way back from the outside
// corner (t = 9 / 12), the pairs of the stages in use follow the edge and
// the others keep the inside corner's; each piece's sort key comes from its
// depths, and a drawn piece hands the pairs to the device.
TEST_F(FrameClip, StagedPiecesInterpolateTheStagesInUseAndKeyByDepth) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  KX_Globals.MethodMaterial->TexLayers = 3;
  KX_Globals.MethodUVSetCount = 2;
  const auto staged = [](KX_TransformedVertex v, std::initializer_list<std::array<float, 2>> pairs) {
    KX_StagedVertex s{};
    s.Vertex = v;
    int k = 0;
    for (const auto& p : pairs) s.Stage[k][0] = p[0], s.Stage[k][1] = p[1], ++k;
    s.Vertex.ProjU = s.Stage[0][0], s.Vertex.ProjV = s.Stage[0][1];
    return s;
  };
  // Pairs of stages 0-3; the material uses 0-2.
  KX_StagedVertex a = staged(At(-2, 2, 10), {{0, 4}, {0, 0}, {1, 1}, {7, 7}});
  KX_StagedVertex b = staged(At(1, 0, -2), {{4, 0}, {4, 8}, {5, 9}, {100, 100}});
  KX_StagedVertex c = staged(At(-2, -2, 10), {{0, 0}, {8, 0}, {1, 5}, {6, 6}});
  ASSERT_NE(b.Vertex.Outcode & 0x20, 0);
  // P = a x 0.25 + b x 0.75 at view (0.25, 0.5, 1), Q = c x 0.25 + b x 0.75
  // at (0.25, -0.5, 1); the pieces are (a, P, c) and (P, Q, c).
  const float pPairs[4][2] = {{3, 1}, {3, 6}, {4, 7}, {7, 7}};
  const float qPairs[4][2] = {{3, 0}, {5, 6}, {4, 8}, {6, 6}};
  const struct {
    uint8_t mode;
    int32_t keys[2];
  } modes[] = {
      {1, {1630, 1630}},  // the largest depth x 163
      {2, {1, 1}},        // the smallest depth
      {3, {7, 4}},        // (10 + 1 + 10) x 0.33333 and (1 + 1 + 10) x 0.33333, rounded
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(int(m.mode));
    KX_Settings.PolygonSortMode = m.mode;
    KX_Globals.ElementCount = 0;
    KX_ClipAndRenderTriStaged(&a, &b, &c, 0x20);
    ASSERT_EQ(KX_Globals.ElementCount, 2);
    EXPECT_EQ(KX_Globals.SortArrays[kKX_SortKeys][0], m.keys[0]);
    EXPECT_EQ(KX_Globals.SortArrays[kKX_SortKeys][1], m.keys[1]);
  }
  const KX_StagedVertex* stored[2][3];
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) stored[t][k] = &KX_Globals.TransformedVertices[t].Corners[k];
  const struct {
    const KX_StagedVertex* v;
    const float (*pairs)[2];
    float viewY;
  } made[] = {{stored[0][1], pPairs, 0.5f}, {stored[1][0], pPairs, 0.5f}, {stored[1][1], qPairs, -0.5f}};
  for (const auto& m : made) {
    EXPECT_FLOAT_EQ(m.v->Vertex.ViewZ, 1.0f);
    EXPECT_FLOAT_EQ(m.v->Vertex.ViewX, 0.25f);
    EXPECT_FLOAT_EQ(m.v->Vertex.ViewY, m.viewY);
    EXPECT_FLOAT_EQ(m.v->Vertex.ScreenX, 40.0f);  // 32 + 32 x 0.25 / 1
    for (int s = 0; s < 4; ++s) {
      EXPECT_FLOAT_EQ(m.v->Stage[s][0], m.pairs[s][0]) << "stage " << s;
      EXPECT_FLOAT_EQ(m.v->Stage[s][1], m.pairs[s][1]) << "stage " << s;
    }
  }
  EXPECT_EQ(stored[0][0]->Stage[3][0], 7.0f);  // the corners inside stay as they were
  KX_Globals.ElementCount = 0;

  // Drawn at once: the last piece (P, Q, c) in one pass with three sets, and
  // in pass 2 with stage 1's pair alone.
  KX_Globals.MethodSetStates = 1;
  KX_ClipAndRenderTriStaged(&a, &b, &c, 0x20);
  constexpr int kThreeSets = 6 + 2 * 3;
  const float* d = KX_LastDeviceVertices(3);
  EXPECT_FLOAT_EQ(d[0], 40.0f);
  EXPECT_FLOAT_EQ(d[1], 16.0f);  // 32 - 32 x 0.5 / 1
  EXPECT_FLOAT_EQ(d[3], 1.0f);
  for (int s = 0; s < 3; ++s) {
    EXPECT_FLOAT_EQ(d[6 + 2 * s], pPairs[s][0]) << "set " << s;
    EXPECT_FLOAT_EQ(d[kThreeSets + 6 + 2 * s + 1], qPairs[s][1]) << "set " << s;
  }
  KX_ClipAndRenderTriStagedPass(&a, &b, &c, 0x20, 2);
  const float* p = KX_LastDeviceVertices(1);
  EXPECT_FLOAT_EQ(p[6], pPairs[1][0]);
  EXPECT_FLOAT_EQ(p[8 + 7], qPairs[1][1]);
  KX_Globals.MethodUVSetCount = 0;
  KX_RenderFrame();
}

// The software clip plane is given in world space: for a camera looking from
// anywhere (its view matrix folds in field of view and aspect), a
// transformed point is marked exactly where the plane's value at its world
// position is negative, and a triangle across the plane is cut along it.
TEST_F(FrameClip, TheSoftwareClipPlaneCutsWhereItsWorldValueIsNegative) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false, 1));
  camera_->Mode |= KX_CAMERA_TARGET;
  camera_->FOV = 1.0f;
  camera_->Aspect = 1.3f;
  KX_PositionCameraSource(camera_, 100, 50, -30);
  KX_PositionCameraTarget(camera_, 0, 10, 20);
  KX_SetActiveCamera(camera_);
  const float plane[4] = {0.3f, -1.0f, 0.2f, 7.0f};
  const auto value = [&](const float* p) { return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3]; };
  KX_Vertex v[6] = {};
  const float points[6][3] = {{0, 10, 20}, {0, 30, 20}, {-10, 0, 25}, {10, 20, 15}, {5, 6, 22}, {-5, 15, 18}};
  for (int i = 0; i < 6; ++i) std::memcpy(v[i].Position, points[i], sizeof points[i]);
  KX_TransformedVertex out[6];
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    KX_SetSoftwareClipPlane(on ? plane : nullptr);
    KX_TransformVertexList(v, out, 6, KX_Globals.ViewMatrix);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ((out[i].Outcode & KX_OUT_USER) != 0, on && value(points[i]) < 0) << i;
      if (on) {
        EXPECT_NEAR(KX_SoftwareClipDistance(out[i]) / value(points[i]), 1.0f, 1e-3f) << i;  // the same plane
      }
    }
  }
  // Points 0 (value 1), 1 (value -19) and 4 (value 6.9) across the plane:
  // the pieces kept have every corner on its side, two on the plane itself.
  KX_SetSoftwareClipPlane(plane);
  KX_TransformVertexList(v, out, 6, KX_Globals.ViewMatrix);
  ASSERT_EQ(out[0].Outcode & KX_OUT_USER, 0);
  ASSERT_NE(out[1].Outcode & KX_OUT_USER, 0);
  KX_ClipAndRenderTri(&out[0], &out[1], &out[4], 0x40);
  ASSERT_EQ(KX_Globals.ElementCount, 2);
  int onPlane = 0;
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 3; ++c) {
      const float d = KX_SoftwareClipDistance(Stored(t, c));
      EXPECT_GT(d, -1e-3f) << t << "," << c;
      onPlane += std::fabs(d) < 1e-3f;
    }
  EXPECT_GE(onPlane, 2);
  KX_SetSoftwareClipPlane(nullptr);
  KX_RenderFrame();
}

}  // namespace
