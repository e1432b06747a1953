// Objects, segments and faces: normals, winding, face flags, lookup,
// centring, sprites and freeing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "KXOCT_Octree.h"
#include "KX_Bounds.h"
#include "KX_Material.h"
#include "KX_TnL.h"
#include "engine_blocks.h"
#include "scene_fixture.h"

namespace {

using SceneObject = SceneTest;

// Builds small objects by hand, runs the engine's geometry, lookup and memory routines on them,
// and compares the results with numbers worked out in advance. Normals are 16-bit integers at
// length 1024 that pass from faces to vertices, so a test fills the face normals first. Most tests
// free the object they build, and the sprite tests first point the engine's global texture and
// material tables at arrays held in their fixture. The last test switches a global allocator
// setting and puts it back.
struct NormalCase {
  const char* what;
  std::array<float, 3> a, b, c;
  std::array<int16_t, 3> expected;
};

TEST_F(SceneObject, FaceNormalIsTheTruncatedUnitCrossProductOfTheEdges) {
  // (b - a) x (c - b) at length 1024, each component truncated toward zero.
  const double k = 1024.0 / std::sqrt(3.0);  // 591.2...
  // The edges of the diagonal case are (-1, 1, 0) and (0, -1, 1); their cross product (1, 1, 1)
  // scales to 591.2 on each axis, so d is 591.
  const int16_t d = int16_t(std::trunc(k));
  const NormalCase cases[] = {
      {"counter-clockwise in xy", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1024}},
      {"clockwise in xy", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1024}},
      {"diagonal, truncated", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {d, d, d}},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
      {"all corners equal", {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The 7s are marks: a degenerate face must have zeros written to it, not be skipped with its
    // old normal left in place.
    int16_t n[3] = {7, 7, 7};
    KX_CalcNormal(c.a.data(), c.b.data(), c.c.data(), n);
    EXPECT_EQ(n[0], c.expected[0]) << c.what;
    EXPECT_EQ(n[1], c.expected[1]) << c.what;
    EXPECT_EQ(n[2], c.expected[2]) << c.what;
  }
}

TEST_F(SceneObject, VertexNormalsAverageOnlyTheirOwnSegmentsFaces) {
  // Segment 0: a flat face (0, 0, 1024) and a collinear one (0, 0, 0) that
  // shares vertex 0; vertex 3 is used by no face. Segment 1 has a face at
  // the same place facing +y, which must not bend segment 0's normals.
  KX_Object* object = BuildObject({
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}, {2, 0, 0}}, {{0, 1, 2}, {0, 1, 4}}},
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}}},
  });
  // Face normals come first because the vertex normals are built from them.
  KX_InitializeFaceNormals(object);
  KX_InitializeVertexNormals(object);
  const KX_Segment& s0 = object->Segments[0];
  EXPECT_EQ(s0.Faces[1].Normal[2], 0);
  // Vertex 0: (0, 0, 1024) + (0, 0, 0) over two uses, renormalised.
  EXPECT_EQ(s0.Vertices[0].Normal[2], 1024);
  EXPECT_EQ(s0.Vertices[2].Normal[2], 1024);
  // An unused vertex has no faces to average and must come out as a zero normal.
  EXPECT_EQ(s0.Vertices[3].Normal[0], 0);
  EXPECT_EQ(s0.Vertices[3].Normal[2], 0);
  // Vertex 4 only lies on the collinear face: its sum is zero.
  EXPECT_EQ(s0.Vertices[4].Normal[2], 0);
  // Edges (0, 0, 1) and (1, 0, -1) give +y. Vertex index 0 exists in both segments, so a sum kept
  // across segments would show up here.
  EXPECT_EQ(object->Segments[1].Vertices[0].Normal[1], 1024);
  EXPECT_EQ(object->Segments[1].Vertices[0].Normal[2], 0);
  KX_FreeObject(object);
}

TEST_F(SceneObject, FlipSwapsFirstAndThirdCornerWithTheirTexturingOnly) {
  KX_Object* object = BuildObject({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}}});
  KX_Face& f = object->Segments[0].Faces[0];
  KX_InitializeFaceNormals(object);
  // Gives every corner its own U, V and colour, so that a value moved to the wrong corner is
  // noticed.
  for (int c = 0; c < 3; ++c) {
    f.U[c] = float(c + 1);
    f.V[c] = float(10 * (c + 1));
    f.Shade[c].Color = 0x100u * uint32_t(c + 1);
  }
  // This is a copy, while f is a reference into the object and sees the flip.
  KX_Face before = f;
  KX_FlipFaceNormals(object);
  EXPECT_EQ(f.Corners[0], before.Corners[2]);
  EXPECT_EQ(f.Corners[1], before.Corners[1]);
  EXPECT_EQ(f.Corners[2], before.Corners[0]);
  EXPECT_EQ(f.U[0], 3.0f);
  EXPECT_EQ(f.V[0], 30.0f);
  EXPECT_EQ(f.Shade[0].Color, 0x300u);
  EXPECT_EQ(f.Shade[2].Color, 0x100u);
  EXPECT_EQ(f.CornerIndex[0], 0);  // indices and normal stay
  // The stored normal now opposes the new winding; a caller that needs them to agree has to
  // compute face normals again.
  EXPECT_EQ(f.Normal[2], 1024);
  // Swapping the same two corners twice is the identity, so the whole record must match the copy.
  KX_FlipFaceNormals(object);
  EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
  KX_FreeObject(object);
}

TEST_F(SceneObject, FaceFlagModesSetClearReplaceOrLeaveAlone) {
  struct Case {
    int mode;
    uint8_t expected;
  } cases[] = {{0, 0x5E}, {1, 0x50}, {2, 0x0E}, {3, 0x52}, {-1, 0x52}};
  for (const auto& c : cases) {
    KX_Object* object = BuildObject({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 2}}}});
    for (int f = 0; f < 2; ++f) object->Segments[0].Faces[f].FaceFlags = 0x52;
    KX_SetObjectFaceFlags(object, 0x0E, c.mode);
    for (int f = 0; f < 2; ++f) EXPECT_EQ(object->Segments[0].Faces[f].FaceFlags, c.expected) << "mode " << c.mode;
    KX_FreeObject(object);
  }
}

TEST_F(SceneObject, FindSegmentIsACaseBlindPrefixMatch) {
  KX_Object* object = BuildObject({{}, {}, {}});
  const char* names[] = {"Body", "ARMLEFT", "ArmRight"};
  for (int i = 0; i < 3; ++i) {
    // Names come from the engine's allocator because KX_FreeObject releases them with the segment.
    object->Segments[i].Name = static_cast<char*>(KX_malloc(16));
    std::strcpy(object->Segments[i].Name, names[i]);
  }
  KX_Entity entity{};
  entity.Object = object;
  // Both arm segments match; the one with the lower index wins.
  EXPECT_EQ(KX_FindSegment(&entity, "arm"), &object->Segments[1]);
  EXPECT_EQ(KX_FindSegment(&entity, "armr"), &object->Segments[2]);
  // An empty text is a prefix of every name, so the first segment is returned.
  EXPECT_EQ(KX_FindSegment(&entity, ""), &object->Segments[0]);
  // The search text must be a prefix of the segment's name, not the other way round.
  EXPECT_EQ(KX_FindSegment(&entity, "bodyguard"), nullptr);
  EXPECT_EQ(KX_FindSegment(&entity, nullptr), nullptr);
  EXPECT_EQ(KX_FindSegment(nullptr, "body"), nullptr);
  KX_FreeObject(object);
}

TEST_F(SceneObject, CenterObjectCentresVertexPlusOriginExtents) {
  // Segment 1 sits at origin x = 10, so its vertex 5 lies at 15 in the object.
  KX_Object* object = BuildObject({{{{10, 0, 0}, {12, 4, 0}}, {}}, {{{5, -2, 6}}, {}}});
  // Element 12 of the matrix is the x translation.
  object->Segments[1].Matrix[12] = 10.0f;
  float x = 0, y = 0, z = 0;
  KX_CenterObject(object, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 12.5f);  // 10 .. 15
  EXPECT_FLOAT_EQ(y, 1.0f);   // -2 .. 4
  EXPECT_FLOAT_EQ(z, 3.0f);   // 0 .. 6
  EXPECT_FLOAT_EQ(object->Segments[0].Vertices[0].Position[0], -2.5f);
  EXPECT_FLOAT_EQ(object->Segments[1].Vertices[0].Position[0], -7.5f);
  // Only vertices move, each by minus the centre; segment origins stay, so the offset between
  // segments is kept.
  EXPECT_FLOAT_EQ(object->Segments[1].Matrix[12], 10.0f);
  // The boxes were recomputed from the moved vertices.
  EXPECT_FLOAT_EQ(object->Box.Extents[0][0], -7.5f);
  // The object's box is taken from raw vertex positions without segment origins: -7.5, -2.5 and
  // -0.5 in x. With the origin added, segment 1's vertex would be at 2.5 and become the maximum.
  EXPECT_FLOAT_EQ(object->Box.Extents[0][1], -0.5f);
  EXPECT_EQ(KX_GetObjectVertices(object), 3);
  EXPECT_EQ(KX_GetObjectFaces(object), 0);
  EXPECT_EQ(KX_GetObjectVertices(nullptr), 0);
  KX_FreeObject(object);
}

TEST_F(SceneObject, VerticesAreAddressedByTheRecordSize) {
  KX_Vertex v[4];
  EXPECT_EQ(KX_GetVertexPointer(v, 3), &v[3]);
  EXPECT_EQ(KX_GetVertexNumber(v, &v[2]), 2);
  EXPECT_EQ(reinterpret_cast<char*>(KX_GetVertexPointer(v, 1)) - reinterpret_cast<char*>(v),
            ptrdiff_t(sizeof(KX_Vertex)));
}

TEST_F(SceneObject, NewSegmentsAreFlagged0x1000) {
  KX_Segment* seg = KX_AllocSegment();
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->Flags, 0x1000u);
  // KX_FreeSegment releases what the segment owns; the record itself needs its own KX_free.
  KX_FreeSegment(seg);
  KX_free(seg);
}

TEST_F(SceneObject, FreeObjectFreesBuffersSegmentsAndCollisionData) {
  // Every block hung on the object goes with it.
  kxtest::EngineBlocks blocks;
  KX_Object* object = BuildObject({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}}});
  // The counter was created before the object, so this figure covers the blocks made by
  // BuildObject.
  const int32_t built = blocks.Added();
  KX_Segment& seg = object->Segments[0];
  seg.Name = static_cast<char*>(KX_malloc(8));
  // The counts set here and below state how many entries of each array are filled in.
  seg.NumUVSets = 2;
  seg.UVSets[0] = static_cast<float*>(KX_malloc(24));
  seg.UVSets[1] = static_cast<float*>(KX_malloc(24));
  seg.NumPosKeys = 1;
  seg.PosKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey)));
  seg.CollapseMap = static_cast<int32_t*>(KX_malloc(12));
  object->Name = static_cast<char*>(KX_malloc(8));
  object->SegmentBuffers = static_cast<KX_D3DSegmentBuffer*>(KX_malloc(sizeof(KX_D3DSegmentBuffer)));
  object->SegmentBuffers[0].BatchCount = 1;
  object->SegmentBuffers[0].Batches = static_cast<KX_MaterialBatch*>(KX_malloc(sizeof(KX_MaterialBatch)));
  object->SegmentBuffers[0].Batches[0].First = static_cast<KX_TnLBuffer*>(KX_malloc(sizeof(KX_TnLBuffer)));
  object->Collision = static_cast<KXOCT_CollisionData*>(KX_malloc(64));
  // Ten blocks: two names, two UV sets, the position keys, the collapse map, the segment buffer,
  // its batch, the batch's first buffer and the collision data.
  EXPECT_EQ(blocks.Added(), built + 10);
  KX_FreeObject(object);
  KX_FreeObject(nullptr);
  // Zero means that the blocks from BuildObject are gone too, and that freeing null changed
  // nothing.
  EXPECT_EQ(blocks.Added(), 0);
}

// Sets up a material table in which material 2 uses texture 1. Both indices are nonzero, so a
// builder that mixes them up or falls back to entry 0 reads zeroed records. The global tables
// point into this fixture and are valid only while it lives.
class SceneObjectSprite : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    std::memset(texture_, 0, sizeof texture_);
    texture_[1].Width = 64;
    texture_[1].Height = 32;
    texture_[1].UScale = texture_[1].VScale = 1.0f / 255.0f;
    std::memset(material_, 0, sizeof material_);
    material_[2].Texture = 1;
    KX_Globals.Textures = texture_;
    KX_Globals.NumTextures = 2;
    KX_Globals.MaterialTable = material_;
    KX_Globals.MaterialCount = 3;
    KX_Settings.TexCoordMin = 0.01f;
  }
  KX_Texture texture_[2];
  KX_Material material_[3];
};

TEST_F(SceneObjectSprite, SpriteIsAFiveVertexQuadOfTheTextureSize) {
  KX_Object* object = KX_AllocSprite(2);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->NumSegments, 1);
  const KX_Segment& seg = object->Segments[0];
  EXPECT_EQ(seg.Flags, unsigned(KX_SEGMENT_SPRITE));
  ASSERT_EQ(seg.NumVertices, 5);
  ASSERT_EQ(seg.NumFaces, 2);
  // Vertex 0 is the centre. The corners lie a full texture width and height away from it, so the
  // quad spans 128 x 64.
  const float corners[5][2] = {{0, 0}, {-64, -32}, {64, -32}, {64, 32}, {-64, 32}};
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(seg.Vertices[v].Position[0], corners[v][0]);
    EXPECT_EQ(seg.Vertices[v].Position[1], corners[v][1]);
    EXPECT_EQ(seg.Vertices[v].Normal[2], 1023);
    EXPECT_EQ(seg.Vertices[v].Transformed, &seg.Transformed[v]);
  }
  // The triangles share the edge between vertices 1 and 3; the centre vertex belongs to neither.
  const int order[2][3] = {{2, 1, 3}, {3, 1, 4}};
  // The upper coordinate is one UScale step short of 1, and the lower one is TexCoordMin instead
  // of 0.
  const float su = 254.0f / 255.0f, m = 0.01f;
  // U grows with x while V falls as y grows: vertex 2 at (64, -32) gets (su, su), vertex 4 at
  // (-64, 32) gets (m, m).
  const float uv[2][3][2] = {{{su, su}, {m, su}, {su, m}}, {{su, m}, {m, su}, {m, m}}};
  for (int f = 0; f < 2; ++f) {
    const KX_Face& face = seg.Faces[f];
    EXPECT_EQ(face.Material, 2);
    EXPECT_EQ(face.Material2, 2);
    EXPECT_EQ(face.FaceFlags, 6);
    EXPECT_EQ(face.Normal[2], 1023);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(face.Corners[c], &seg.Vertices[order[f][c]]);
      EXPECT_FLOAT_EQ(face.U[c], uv[f][c][0]);
      EXPECT_FLOAT_EQ(face.V[c], uv[f][c][1]);
    }
  }
  EXPECT_EQ(seg.Box.Radius, 128.0f);
  EXPECT_EQ(seg.NumUVSets, 0);
  EXPECT_EQ(object->LastFrame, -1);
  KX_FreeObject(object);

  // The exact variant keeps the same corner order but uses the full 0 to 1 range, without the
  // inset at either end.
  object = KX_AllocSpriteExact(2);
  ASSERT_NE(object, nullptr);
  const float exact[2][3][2] = {{{1, 1}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {0, 0}}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(object->Segments[0].Faces[f].U[c], exact[f][c][0]);
      EXPECT_EQ(object->Segments[0].Faces[f].V[c], exact[f][c][1]);
    }
  KX_FreeObject(object);
}

TEST_F(SceneObjectSprite, SpriteBuildersReturnNullWhenMemoryIsExhausted) {
  // With tracking switched on but never started, the allocator has no memory.
  const int32_t saved = DebugMemory;
  DebugMemory = 1;
  EXPECT_EQ(KX_AllocSprite(2), nullptr);
  EXPECT_EQ(KX_AllocSpriteExact(2), nullptr);
  EXPECT_EQ(KX_AllocObject(), nullptr);
  // The setting is global, so it must be restored before later tests allocate; the EXPECT checks
  // above do not return early, so this line is reached even when they fail.
  DebugMemory = saved;
}

}  // namespace
