// Shadow casters with progressive meshes: their device vertices stand in
// collapse order and their entities draw a lower level of detail, yet the
// volume is that of the whole mesh, as the casters' source buffers hold it.
#include <algorithm>
#include <array>
#include <vector>

#include "KX_ProgressiveMesh.h"
#include "shadow_fixture.h"

namespace {

class ShadowProgressive : public ShadowTest {
 protected:
  // The shape as a caster whose device buffers carry a collapse order, its
  // entity made after it, so that it gets level-of-detail index buffers.
  KX_Entity* ProgressiveCaster(const SegmentShape& shape) {
    KX_Object* object = SceneTest::BuildObject({shape});
    objects_.push_back(object);
    const int32_t material = AddMaterial(kCountingMethod, 255, 255, 255);
    KX_Segment& seg = object->Segments[0];
    for (int32_t f = 0; f < seg.NumFaces; ++f) seg.Faces[f].Material = uint16_t(material);
    KX_ConvertObjectToTnL(object);
    KX_CalculateProgressiveMapping(object);
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    entities_.push_back(entity);
    seg.Flags |= KX_SEGMENT_VISIBLE;
    KX_MatrixIdentity(seg.WorldMatrix);
    return entity;
  }

  // The part's triangles, each as its nine floats, in order of their corners'
  // values, so that two volumes built in another vertex order compare equal.
  static std::vector<std::array<float, 9>> Triangles(const KXSE_SegmentVolume& part) {
    std::vector<std::array<float, 9>> out;
    for (int i = 0; i + 2 < part.VertexCount; i += 3) {
      std::array<std::array<float, 3>, 3> t = {At(part, i), At(part, i + 1), At(part, i + 2)};
      // Rotate (keeping the winding) so the smallest corner comes first.
      const auto first = std::min_element(t.begin(), t.end()) - t.begin();
      std::rotate(t.begin(), t.begin() + first, t.end());
      std::array<float, 9> flat{};
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) flat[size_t(c * 3 + k)] = t[size_t(c)][size_t(k)];
      out.push_back(flat);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Two boxes, one sharing corners across sides (8 device vertices) and one of
// a side split into four, at a quarter of their detail: each casts what the
// same shape casts without a collapse order, from the full buffers.
TEST_F(ShadowProgressive, ALowerLevelOfDetailCastsTheWholeMeshsVolume) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_POINT_LIGHT);
  SegmentShape split = Box({-10, -10, -10}, {10, 10, 10});
  {
    // The -z side (corners 0, 1, 3, 2) as four quads around a middle vertex
    // and edge midpoints: the same outline, more vertices to collapse.
    split.faces.erase(std::remove_if(split.faces.begin(), split.faces.end(),
                                     [&](const std::array<int, 3>& f) {
                                       for (int c : f)
                                         if (split.vertices[size_t(c)][2] != -10) return false;
                                       return true;
                                     }),
                      split.faces.end());
    const int m = int(split.vertices.size());
    for (const std::array<float, 3>& p : std::vector<std::array<float, 3>>{
             {0, 0, -10}, {0, -10, -10}, {10, 0, -10}, {0, 10, -10}, {-10, 0, -10}})
      split.vertices.push_back(p);
    // Around the middle: corner, edge midpoint, corner... (0: -x-y, 1: +x-y, 3: +x+y, 2: -x+y).
    const int ring[8] = {0, m + 1, 1, m + 2, 3, m + 3, 2, m + 4};
    for (int k = 0; k < 8; ++k) {
      std::array<int, 3> f = {m, ring[k], ring[(k + 1) % 8]};
      if (Normal(split, f)[2] > 0) std::swap(f[1], f[2]);  // out of the box: towards -z
      split.faces.push_back(f);
    }
  }
  const struct {
    const char* name;
    SegmentShape shape;
  } shapes[] = {{"box", Box({-10, -10, -10}, {10, 10, 10})}, {"split side", split}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    KX_Entity* plain = Caster(s.shape);
    KX_Entity* progressive = ProgressiveCaster(s.shape);
    const KX_D3DSegmentBuffer& record = progressive->Object->SegmentBuffers[0];
    ASSERT_NE(record.CollapseMap, nullptr);
    EXPECT_EQ(record.Reordered & 0xFF, 1);  // the device vertices stand in collapse order
    ASSERT_NE(progressive->LODBuffers[0], nullptr);
    KX_Globals.LODLevel = 0.25f;
    KX_CreateProgressiveMesh(progressive, 0);
    KX_Globals.LODLevel = 1.0f;
    EXPECT_EQ(progressive->EntityLOD, 0.25f);
    const KX_LODIndexBuffer* drawn = progressive->LODBuffers[0][0][0];
    ASSERT_NE(drawn, nullptr);
    EXPECT_LT(drawn->IndexCount, record.NumTriangles * 3);  // it draws fewer triangles
    for (uint32_t flags : {uint32_t(KXSE_DYNAMIC), uint32_t(KXSE_DYNAMIC | KXSE_FAR_CAP), uint32_t(KXSE_DYNAMIC | KXSE_ALL_EDGES)}) {
      SCOPED_TRACE(flags);
      KXSE_Volume* a = NewVolume();
      KXSE_Volume* b = NewVolume();
      KXSE_InitializeEntityVolume(a, plain, flags, 50.0f);
      KXSE_InitializeEntityVolume(b, progressive, flags, 50.0f);
      ASSERT_EQ(b->PartCount, a->PartCount);
      const float light[3] = {30, 40, -50};
      KXSE_BuildVolume(a, light[0], light[1], light[2]);
      KXSE_BuildVolume(b, light[0], light[1], light[2]);
      ASSERT_GT(a->Parts[0].VertexCount, 0);
      EXPECT_EQ(b->Parts[0].VertexCount, a->Parts[0].VertexCount);
      EXPECT_EQ(Triangles(b->Parts[0]), Triangles(a->Parts[0]));
    }
  }
}

}  // namespace
