#include <cmath>

#include "kxp/d3d_test.h"
#include "shadow_fixture.h"

namespace {

using ShadowVolume = ShadowTest;

constexpr float kH = 10.0f;  // the test box's half side

// A closed box lit from one side: side quads stand only on the edges
// between lit and unlit faces, the far cap doubles the near cap.
TEST_F(ShadowVolume, AClosedBoxGetsQuadsOnlyAtItsSilhouette) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  KX_Entity* box = Caster(Box({-kH, -kH, -kH}, {kH, kH, kH}));
  ASSERT_EQ(box->Object->SegmentBuffers[0].Batches[0].First->VertexCount, 8);  // corners shared
  const float L[3] = {1, 2, 3};  // lights the +x, +y and +z sides
  for (uint32_t farCap : {0u, uint32_t(KXSE_FAR_CAP)}) {
    SCOPED_TRACE(farCap);
    KXSE_Volume* v = NewVolume();
    KXSE_InitializeEntityVolume(v, box, KXSE_DYNAMIC | farCap, 100.0f);
    ASSERT_EQ(v->PartCount, 1);
    KXSE_BuildVolume(v, L[0], L[1], L[2]);
    const KXSE_SegmentVolume& part = v->Parts[0];
    // Three lit sides: six near-cap triangles; their silhouette is a ring of six edges.
    const int caps = 6 * 3 * (farCap ? 2 : 1);
    EXPECT_EQ(part.VertexCount, caps + 6 * 6);
    EXPECT_EQ(part.TriangleCount, part.VertexCount / 3);
    // Triangles come per lit triangle: caps, then quads. A quad's first
    // triangle (p, q, p') has two corners on the box: they lie on the ring,
    // one coordinate on a lit side (+h), one on an unlit side (-h).
    const auto onBox = [](const std::array<float, 3>& p) {
      return std::fabs(p[0]) <= kH && std::fabs(p[1]) <= kH && std::fabs(p[2]) <= kH;
    };
    int edges = 0;
    for (int i = 0; i < part.VertexCount; i += 3) {
      const auto p = At(part, i), q = At(part, i + 1), r = At(part, i + 2);
      if (!onBox(p) || !onBox(q) || onBox(r)) continue;
      ++edges;
      int plus = 0, minus = 0;
      for (int a = 0; a < 3; ++a) {
        const float mid = (p[a] + q[a]) / 2;
        plus += mid == kH, minus += mid == -kH;
      }
      EXPECT_EQ(plus, 1) << i;
      EXPECT_EQ(minus, 1) << i;
    }
    EXPECT_EQ(edges, 6);
  }
}

TEST_F(ShadowVolume, AllEdgesOnOneTriangleGivesTwentyOneVertices) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_POINT_LIGHT);
  KX_Entity* tri = Caster({{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}});
  const auto n = Normal({{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}}, {0, 1, 2});
  const float light[3] = {2, 2, 50 * (n[2] > 0 ? 1.0f : -1.0f)};  // on the lit side
  struct Case {
    uint32_t flags;
    int vertices;
  } cases[] = {{KXSE_DYNAMIC, 3 + 18}, {KXSE_DYNAMIC | KXSE_ALL_EDGES, 3 + 18},
               {KXSE_DYNAMIC | KXSE_FAR_CAP, 24}, {KXSE_DYNAMIC | KXSE_ALL_EDGES | KXSE_FAR_CAP, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KXSE_Volume* v = NewVolume();
    KXSE_InitializeEntityVolume(v, tri, c.flags, 2.0f);
    KXSE_BuildVolume(v, light[0], light[1], light[2]);
    const KXSE_SegmentVolume& part = v->Parts[0];
    ASSERT_EQ(part.VertexCount, c.vertices);
    // Point light: p' = p + (p - L) x extrusion. The near cap is (c, b, a).
    EXPECT_EQ(At(part, 0), (std::array<float, 3>{0, 10, 0}));
    const auto pushed = At(part, 3 + ((c.flags & KXSE_FAR_CAP) ? 3 : 0) + 2);  // first quad's p' (of a)
    EXPECT_FLOAT_EQ(pushed[0], 0 + (0 - light[0]) * 2.0f);
    EXPECT_FLOAT_EQ(pushed[2], 0 + (0 - light[2]) * 2.0f);
  }
  // From the other side nothing is lit: an empty volume.
  KXSE_Volume* v = NewVolume();
  KXSE_InitializeEntityVolume(v, tri, KXSE_DYNAMIC, 2.0f);
  KXSE_BuildVolume(v, light[0], light[1], -light[2]);
  EXPECT_EQ(v->Parts[0].VertexCount, 0);
  EXPECT_EQ(v->Parts[0].TriangleCount, 0);
}

// A directional light pushes by the light vector times the extrusion, in the
// segment's own axes: its length counts, the segment's position does not.
TEST_F(ShadowVolume, DirectionalPushScalesWithTheVectorAndIgnoresTranslation) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  const SegmentShape shape{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}};
  KX_Entity* tri = Caster(shape);
  const float side = Normal(shape, {0, 1, 2})[2] > 0 ? 1.0f : -1.0f;
  struct Case {
    float length, moveX;
  } cases[] = {{1, 0}, {3, 0}, {1, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    KX_Segment& seg = tri->Object->Segments[0];
    KX_MatrixIdentity(seg.WorldMatrix);
    seg.WorldMatrix[12] = c.moveX;
    KXSE_Volume* v = NewVolume();
    KXSE_InitializeEntityVolume(v, tri, KXSE_DYNAMIC | KXSE_FAR_CAP, 5.0f);
    KXSE_BuildVolume(v, 0, 0, side * c.length);
    const KXSE_SegmentVolume& part = v->Parts[0];
    ASSERT_EQ(part.VertexCount, 24);
    // The far cap (a', b', c'): a' = a - L x extrusion.
    EXPECT_EQ(At(part, 3), (std::array<float, 3>{0, 0, -side * c.length * 5.0f}));
    EXPECT_EQ(part.DrawMatrix[12], c.moveX);
  }
}

// Neighbours by index: the first non-degenerate triangle sharing the edge
// either way round, each edge searched on its own.
TEST_F(ShadowVolume, AdjacencySkipsDegenerateTrianglesAndIsNotMutual) {
  struct Case {
    const char* what;
    std::vector<uint16_t> indices;
    std::vector<std::array<uint16_t, 3>> expected;
  } cases[] = {
      {"degenerate triangle passed over", {0, 1, 2, 0, 1, 1, 1, 0, 3},
       {{2, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0}, {0, 0xFFFF, 0xFFFF}}},
      {"three on one edge: not mutual", {0, 1, 2, 1, 0, 3, 0, 1, 4},
       {{1, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFFF}}},
      {"same direction counts too", {0, 1, 2, 0, 1, 3}, {{1, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFFF}}},
      {"two quads sharing edge 1-2", {0, 1, 2, 2, 1, 3, 2, 3, 4}, {{0xFFFF, 1, 0xFFFF}, {0, 0xFFFF, 2}, {1, 0xFFFF, 0xFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> adjacency(c.indices.size() / 3 * 4, 0x1234);
    KXSE_FindAdjacency({c.indices.data(), false}, int32_t(c.indices.size()), adjacency.data());
    for (size_t t = 0; t < c.expected.size(); ++t)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(adjacency[t * 4 + k], c.expected[t][k]) << t << "/" << k;
  }
}

// Past 65,534 triangles the 16-bit numbers cannot name every neighbour: all
// edges are open, so every lit triangle is outlined.
TEST_F(ShadowVolume, TooManyTrianglesToNumberLeaveEveryEdgeOpen) {
  const int32_t triangles = 65535;
  std::vector<uint32_t> indices;
  for (int32_t t = 0; t < triangles; ++t) indices.insert(indices.end(), {0, 1, 2});
  std::vector<uint16_t> adjacency(size_t(triangles) * 4, 0);
  KXSE_FindAdjacency({indices.data(), true}, int32_t(indices.size()), adjacency.data());
  for (int32_t t = 0; t < triangles; t += 9999)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(adjacency[t * 4 + k], KXSE_NO_NEIGHBOUR);
}

// A static part of more than 8,191 source indices has no device buffer with
// 16-bit indices: it is kept in memory and still built and drawn.
TEST_F(ShadowVolume, AStaticPartTooLargeForADeviceBufferIsKeptInMemory) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  SegmentShape strip;
  for (int i = 0; i < 2800; ++i) {
    const float x = float(i);
    strip.vertices.push_back({x, 0, 0});
    strip.vertices.push_back({x, 1, 0});
  }
  for (int i = 0; i + 1 < 2800 && strip.faces.size() < 2750; ++i) {
    strip.faces.push_back({2 * i, 2 * i + 2, 2 * i + 1});
    strip.faces.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
  }
  KX_Entity* e = Caster(strip);
  const KX_TnLBuffer* record = e->Object->SegmentBuffers[0].Batches[0].First;
  ASSERT_GT(record->IndexCount, 8191);
  KXSE_Volume* big = NewVolume();
  KXSE_InitializeEntityVolume(big, e, KXSE_STATIC | KXSE_FAR_CAP, 10.0f);
  ASSERT_EQ(big->PartCount, 1);
  EXPECT_EQ(big->Parts[0].VertexBuffer, nullptr);
  ASSERT_NE(big->Parts[0].Vertices, nullptr);
  const float side = Normal(strip, strip.faces[0])[2] > 0 ? 1.0f : -1.0f;
  KXSE_BuildVolume(big, 0, 0, side);
  EXPECT_GT(big->Parts[0].TriangleCount, 0);

  // A small static part gets its write-only device buffer.
  KX_Entity* small = Caster(Box({-1, -1, -1}, {1, 1, 1}));
  KXSE_Volume* v = NewVolume();
  KXSE_InitializeEntityVolume(v, small, KXSE_STATIC, 10.0f);
  EXPECT_NE(v->Parts[0].VertexBuffer, nullptr);
  EXPECT_EQ(v->Parts[0].Vertices, nullptr);
  KXSE_BuildVolume(v, 1, 2, 3);
  EXPECT_EQ(v->Parts[0].VertexCount, 6 * 3 + 6 * 6);
}

TEST_F(ShadowVolume, IndicesPastTheVertexBufferSkipTheirTriangle) {
  KXSE_Light light{KXSE_DIRECTIONAL_LIGHT, {0, 0, 1}, {0, 0, 1}, 1.0f};
  const float positions[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  // (c - b) x (b - a) of (0, 1, 2) is +z: lit. The second names vertex 9.
  const uint16_t indices[] = {0, 1, 2, 1, 9, 2};
  uint16_t adjacency[8];
  KXSE_FindAdjacency({indices, false}, 6, adjacency);
  std::vector<float> out(6 * 8 * 3);
  const int32_t n = KXSE_EmitVolume(light, KXSE_ALL_EDGES, reinterpret_cast<const uint8_t*>(positions), 12, 4,
                                    {indices, false}, 6, adjacency, out.data(), nullptr);
  EXPECT_EQ(n, 21);
  EXPECT_EQ(adjacency[3], 1);  // lit
  EXPECT_EQ(adjacency[7], 0);  // skipped, never lit
}

TEST_F(ShadowVolume, CountFollowsVolumesWithPartsAndFreeingEmptiesThem) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_Entity* box = Caster(Box({-1, -1, -1}, {1, 1, 1}));
  KXSE_Volume* a = NewVolume();
  KXSE_Volume* b = NewVolume();
  KXSE_InitializeEntityVolume(a, box, KXSE_DYNAMIC, 1.0f);
  KXSE_InitializeEntityVolume(b, box, KXSE_STATIC, 1.0f);
  EXPECT_EQ(KXSE_VolumeCount, 2);
  // An entity without device buffers gives no parts.
  KX_Object* bare = SceneTest::BuildObject({Box({0, 0, 0}, {1, 1, 1})});
  objects_.push_back(bare);
  KX_Entity* plain = KX_CreateEntity(bare, nullptr);
  entities_.push_back(plain);
  KXSE_Volume* c = NewVolume();
  KXSE_InitializeEntityVolume(c, plain, KXSE_DYNAMIC, 1.0f);
  EXPECT_EQ(c->Parts, nullptr);
  KXSE_BuildVolume(c, 1, 1, 1);
  KXSE_RenderShadowVolume(c);
  EXPECT_EQ(KXSE_VolumeCount, 2);
  KXSE_FreeVolume(a);
  EXPECT_EQ(a->Parts, nullptr);
  EXPECT_EQ(a->PartCount, 0);
  KXSE_FreeVolume(a);  // twice is harmless
  EXPECT_EQ(KXSE_VolumeCount, 1);
}

}  // namespace
