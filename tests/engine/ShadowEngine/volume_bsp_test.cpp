#include "KXBSP.h"
#include "KXBSP_Shader.h"
#include "shadow_fixture.h"

namespace {

// A small level record: two triangles of level vertices (z up), three
// faces over them, two script shaders (one casting no shadow).
class ShadowBSP : public ShadowTest {
 protected:
  static constexpr int kNoShadowShader = 3, kPlainShader = 4;

  void SetUp() override {
    ShadowTest::SetUp();
    for (int i : {kNoShadowShader, kPlainShader}) saved_[i == kPlainShader] = KXBSP_Globals.Shaders[i];
    records_[0].Flags = 1;
    records_[1].Flags = 0;
    KXBSP_Globals.Shaders[kNoShadowShader].Record = &records_[0];
    KXBSP_Globals.Shaders[kPlainShader].Record = &records_[1];

    // Level (x, y, z) is engine (x, z, y): the triangles lie flat, facing +y.
    const float corners[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    for (int t = 0; t < 2; ++t)
      for (int c = 0; c < 3; ++c) {
        KXBSP_Vertex& v = vertices_[t * 3 + c];
        v.Position[0] = corners[c][0] + 20.0f * t;
        v.Position[1] = corners[c][1];
        v.Position[2] = corners[c][2] + 5.0f;
      }
    struct FaceShape {
      int32_t firstVertex, firstEntry, entries;
      int16_t shader;
    } faces[3] = {{0, 0, 3, KXBSP_NO_SHADER}, {3, 0, 3, kNoShadowShader}, {3, 3, 6, kPlainShader}};
    for (int f = 0; f < 3; ++f) {
      faces_[f].FirstVertex = faces[f].firstVertex;
      faces_[f].FirstMeshVertex = faces[f].firstEntry;
      faces_[f].NumMeshVertices = faces[f].entries;
      draws_[f].Shader = faces[f].shader;
    }
    batch_.NumIndices = 9;
    level_.NumVertices = 6;
    level_.Vertices = vertices_;
    level_.NumFaces = 3;
    level_.Faces = faces_;
    level_.FaceDraws = draws_;
    level_.NumMeshVertices = 9;
    level_.MeshVertices = entries_;
    level_.FirstBatch = &batch_;
    entity_.Level = &level_;
    entity_.Scale = 1.0f;
    KX_MatrixIdentity(entity_.Matrix);
  }

  void TearDown() override {
    ShadowTest::TearDown();
    KXBSP_Globals.Shaders[kNoShadowShader] = saved_[0];
    KXBSP_Globals.Shaders[kPlainShader] = saved_[1];
  }

  std::vector<uint32_t> Indices(const KXSE_SegmentVolume& part, int count) {
    std::vector<uint32_t> out;
    void* data = KX_LockIndexBuffer(part.IndexBuffer, 0);
    for (int i = 0; i < count; ++i)
      out.push_back(KX_Settings.Index32 ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i]);
    KX_UnlockIndexBuffer(part.IndexBuffer);
    return out;
  }

  KXBSP_Shader saved_[2]{};
  KXBSP_ShaderRecord records_[2]{};
  KXBSP_Vertex vertices_[6]{};
  KXBSP_Face faces_[3]{};
  KXBSP_FaceDraw draws_[3]{};
  // The third face's second triangle names vertex 3 + 9, past the level's six.
  int32_t entries_[9] = {0, 1, 2, 0, 1, 2, 0, 1, 9};
  KXBSP_Batch batch_{};
  KXBSP_Level level_{};
  KXBSP_Entity entity_{};
};

TEST_F(ShadowBSP, LitFacesCastSevenOrEightTrianglesEachUnlessTheirShaderSaysNo) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  for (uint32_t farCap : {0u, uint32_t(KXSE_FAR_CAP)}) {
    SCOPED_TRACE(farCap);
    KXSE_Volume* v = NewVolume();
    KXSE_InitializeBSPVolume(v, &entity_, KXSE_STATIC | farCap, 3.0f);
    ASSERT_EQ(v->PartCount, 1);
    EXPECT_EQ(v->BSPIndexCount, 9);
    KXSE_BuildVolume(v, 0, 2, 0);
    const KXSE_SegmentVolume& part = v->Parts[0];
    EXPECT_EQ(part.VertexCount, 12);
    // The -7 face and the plain-shader face, one triangle each.
    const int per = farCap ? 8 : 7;
    ASSERT_EQ(part.TriangleCount, 2 * per);
    const std::vector<uint32_t> idx = Indices(part, part.TriangleCount * 3);
    const uint32_t n = 6;
    std::vector<uint32_t> first = {2, 1, 0};  // near cap (c, b, a)
    if (farCap) first.insert(first.end(), {0 + n, 1 + n, 2 + n});
    first.insert(first.end(), {0, 1, 0 + n, 1, 1 + n, 0 + n, 1, 2, 1 + n, 2, 2 + n, 1 + n, 2, 0, 2 + n, 0, 0 + n, 2 + n});
    EXPECT_EQ(std::vector<uint32_t>(idx.begin(), idx.begin() + per * 3), first);
    EXPECT_EQ(idx[per * 3], 5u);  // the third face's triangle, offset by its first vertex 3

    // Level y and z exchanged; the copies pushed by L x extrusion = (0, 6, 0).
    auto* p = static_cast<float*>(KX_LockVertexBuffer(part.VertexBuffer));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3 * 2 + 0], 0.0f);
    EXPECT_EQ(p[3 * 2 + 1], 5.0f);
    EXPECT_EQ(p[3 * 2 + 2], 10.0f);
    EXPECT_EQ(p[3 * (n + 2) + 1], 5.0f - 6.0f);
    KX_UnlockVertexBuffer(part.VertexBuffer);
  }
}

// The light reaches the level through the inverse of the entity's matrix:
// a point light below the moved level sees the faces' backs.
TEST_F(ShadowBSP, ThePointLightIsTakenIntoTheEntitysSpace) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_POINT_LIGHT);
  entity_.Matrix[13] = 100.0f;  // the level raised by 100
  KXSE_Volume* v = NewVolume();
  KXSE_InitializeBSPVolume(v, &entity_, KXSE_DYNAMIC, 1.0f);
  KXSE_BuildVolume(v, 2, 50, 2);  // above the faces in the world, below them in the level
  EXPECT_EQ(v->Parts[0].TriangleCount, 0);
  EXPECT_EQ(v->Parts[0].DrawMatrix[13], 100.0f);
  KXSE_BuildVolume(v, 2, 150, 2);
  EXPECT_EQ(v->Parts[0].TriangleCount, 14);
}

TEST_F(ShadowBSP, ALevelTooLargeForSixteenBitIndicesGetsNoVolume) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  level_.NumVertices = 40000;  // doubled: past 65,535
  std::vector<KXBSP_Vertex> many(40000);
  level_.Vertices = many.data();
  KXSE_Volume* v = NewVolume();
  KXSE_InitializeBSPVolume(v, &entity_, KXSE_STATIC, 1.0f);
  EXPECT_EQ(v->Parts, nullptr);
  EXPECT_EQ(KXSE_VolumeCount, 0);
  KXSE_BuildVolume(v, 0, 1, 0);
  KXSE_RenderShadowVolume(v);
}

}  // namespace
