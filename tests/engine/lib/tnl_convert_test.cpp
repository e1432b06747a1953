// Conversion of segments into transform-and-light records: sorting, merging,
// layouts, splitting, basis vectors and the model data it refuses.
#include <cmath>
#include <random>

#include "KX_PixelShader.h"
#include "KX_TnLInternal.h"
#include "KX_VertexShader.h"
#include "tnl_fixture.h"

namespace {

// Runs the converter on small built objects and reads the created Direct3D buffers back, so that
// the tests can compare raw floats and indices. Convert covers tests that need nothing but
// materials; the others build the object themselves, edit faces or vertices and then call
// KX_ConvertObjectToTnL, since only edits made before that call reach the buffers. Floats and
// Indices16 return copies that stay valid after the buffers are unlocked or replaced.
class TnLConvert : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    // Has to be set before StartTnL, which brings the device up with this profile.
    profile_.vertexShaderVersion = 0;  // a device that runs no vertex shaders: software processing for them
    // A fatal failure inside StartTnL only returns from StartTnL; the macro makes SetUp stop too.
    ASSERT_NO_FATAL_FAILURE(StartTnL());
  }

  // The object of the segments with every face of material 0 (or the given
  // ones), converted; the entity-free form of the fixture's Converted.
  KX_Object* Convert(const std::vector<SegmentShape>& shapes, const std::vector<uint16_t>& materials = {}) {
    KX_Object* object = SceneTest::BuildObject(shapes);
    objects_.push_back(object);
    KX_Segment& seg = object->Segments[0];
    // Only the first segment is given materials here. A list shorter than the face count is padded
    // with 0: one entry for two faces leaves face 1 with material 0.
    for (int32_t f = 0; f < seg.NumFaces; ++f)
      seg.Faces[f].Material = f < int32_t(materials.size()) ? materials[size_t(f)] : 0;
    KX_ConvertObjectToTnL(object);
    return object;
  }

  // The whole buffer as floats, so field k of vertex i is at i * stride / 4 + k. A packed colour
  // comes back as the bits of a float and has to be copied out with memcpy, not converted.
  static std::vector<float> Floats(IDirect3DVertexBuffer8* b) {
    D3DVERTEXBUFFER_DESC d{};
    b->GetDesc(&d);
    std::vector<float> out(d.Size / 4);
    const void* data = KX_LockVertexBuffer(b);
    // The pointer is only good while the buffer is locked, hence the copy before the unlock.
    std::memcpy(out.data(), data, d.Size);
    KX_UnlockVertexBuffer(b);
    return out;
  }

  // Assumes 16-bit indices. A buffer made with 32-bit ones would come back as two halves per
  // index.
  static std::vector<uint16_t> Indices16(IDirect3DIndexBuffer8* b) {
    D3DINDEXBUFFER_DESC d{};
    b->GetDesc(&d);
    std::vector<uint16_t> out(d.Size / 2);
    std::memcpy(out.data(), KX_LockIndexBuffer(b, 0), d.Size);
    KX_UnlockIndexBuffer(b);
    return out;
  }
};

TEST_F(TnLConvert, OneFaceGivesOneRecordOfThreeVerticesInTheDefaultLayout) {
  KX_Object* object = SceneTest::BuildObject({{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}}}});
  objects_.push_back(object);
  KX_Segment& seg = object->Segments[0];
  KX_Face& face = seg.Faces[0];
  face.Material = uint16_t(AddMaterial(kCountingMethod, 255, 255, 255));
  // Normals are stored in units of 1/1024, so 512 becomes 0.5 and -1024 becomes -1 in the vertex.
  seg.Vertices[1].Normal[0] = 512;
  seg.Vertices[1].Normal[2] = -1024;
  face.Shade[1].Color = 0x00332211;  // red 0x11, green 0x22, blue 0x33
  face.U[1] = 0.25f;
  face.V[1] = 0.75f;
  KX_ConvertObjectToTnL(object);

  ASSERT_NE(object->SegmentBuffers, nullptr);
  const KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
  ASSERT_EQ(r.BatchCount, 1);
  EXPECT_EQ(r.NumVertices, 3);
  EXPECT_EQ(r.NumTriangles, 1);
  EXPECT_EQ(r.CollapseMap, nullptr);
  EXPECT_NE(seg.Flags & KX_SEGMENT_TNL, 0u);
  const KX_TnLBuffer* b = r.Batches[0].First;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(b->VertexCount, 3);
  EXPECT_EQ(b->IndexCount, 3);
  // 0x152 is position, normal, diffuse colour and one coordinate pair: 12 + 12 + 4 + 8 = 36 bytes.
  EXPECT_EQ(b->VertexFormat, 0x152u);
  EXPECT_EQ(b->Stride, 36u);
  EXPECT_EQ(b->FirstVertex, 0);
  EXPECT_EQ(b->Software, 0);
  EXPECT_EQ(std::vector<uint16_t>(b->IndexCopy, b->IndexCopy + 3), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(Indices16(b->IndexBuffer), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(std::vector<uint32_t>(b->SourceVertices, b->SourceVertices + 3), (std::vector<uint32_t>{0, 1, 2}));
  const std::vector<float> v = Floats(b->VertexBuffer);
  // 36 bytes are nine floats, so vertex 1 starts at float 9: position at 0 to 2, normal at 3 to 5,
  // colour at 6, coordinates at 7 and 8.
  const float* second = &v[9];
  EXPECT_EQ(std::vector<float>(second, second + 6), (std::vector<float>{4, 5, 6, 0.5f, 0, -1}));
  uint32_t colour;
  std::memcpy(&colour, &second[6], 4);
  // Red and blue change places between the face's colour, which has red in the low byte, and the
  // Direct3D one, which has blue there. Alpha comes out as 0xFF although the source's top byte is
  // 0.
  EXPECT_EQ(colour, 0xFF112233u);
  EXPECT_EQ(second[7], 0.25f);
  EXPECT_EQ(second[8], 0.75f);
}

TEST_F(TnLConvert, EqualPositionAndCoordinatesMergeAndTheFirstCornerWins) {
  // Two faces over four positions; vertex 4 repeats vertex 1's position.
  KX_Object* object = SceneTest::BuildObject(
      {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {4, 3, 2}}}});
  objects_.push_back(object);
  KX_Segment& seg = object->Segments[0];
  // Normals and colours differ between the two equal positions on purpose: they take no part in
  // the comparison, so the later corner's values are dropped.
  seg.Vertices[1].Normal[2] = 1024;
  seg.Vertices[4].Normal[2] = -1024;
  seg.Faces[0].Shade[1].Color = 0x0000FF;
  seg.Faces[1].Shade[0].Color = 0x00FF00;
  KX_ConvertObjectToTnL(object);
  const KX_TnLBuffer* b = object->SegmentBuffers[0].Batches[0].First;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->VertexCount, 4);
  // The corners name vertices 0, 1, 2, 4, 3, 2. Vertex 4 finds the record made for vertex 1 and
  // gives index 1, vertex 3 is new and gives 3, and the last corner finds 2 again.
  EXPECT_EQ(std::vector<uint16_t>(b->IndexCopy, b->IndexCopy + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
  const std::vector<float> v = Floats(b->VertexBuffer);
  EXPECT_EQ(v[9 + 5], 1.0f);  // the first corner's normal
  uint32_t colour;
  std::memcpy(&colour, &v[9 + 6], 4);
  EXPECT_EQ(colour, 0xFFFF0000u);

  // Different coordinates keep the corners apart.
  seg.Faces[1].U[0] = 0.5f;
  // Converting again builds new records, so the buffer is fetched from the object afresh instead
  // of through b.
  KX_ConvertObjectToTnL(object);
  EXPECT_EQ(object->SegmentBuffers[0].Batches[0].First->VertexCount, 5);
}

// Corners have to be compared as floats. A comparison of bytes would do the reverse in both cases:
// keep -0 apart from 0 and merge two NaNs with the same bits.
TEST_F(TnLConvert, MergingTreatsSignedZerosAsEqualAndNaNAsUnequal) {
  KX_Object* object = SceneTest::BuildObject(
      {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, -0.0f}, {NAN, 0, 0}}, {{0, 1, 2}, {3, 1, 2}, {4, 1, 4}}}});
  objects_.push_back(object);
  KX_ConvertObjectToTnL(object);
  const KX_TnLBuffer* b = object->SegmentBuffers[0].Batches[0].First;
  ASSERT_NE(b, nullptr);
  // Vertex 3 merges with vertex 0; each NaN corner is a vertex of its own.
  EXPECT_EQ(b->VertexCount, 5);
  EXPECT_EQ(std::vector<uint16_t>(b->IndexCopy, b->IndexCopy + 9),
            (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 3, 1, 4}));
}

TEST_F(TnLConvert, FacesSortByMaterialWithTheirExtraCoordinates) {
  const int32_t m0 = AddMaterial(kCountingMethod, 1, 1, 1);
  const int32_t m1 = AddMaterial(kCountingMethod, 2, 2, 2);
  const int32_t m2 = AddMaterial(kCountingMethod, 3, 3, 3);
  SegmentShape shape;
  // The faces share no positions, so nothing merges and each face adds exactly three vertices to
  // its batch.
  for (int f = 0; f < 5; ++f) {
    shape.vertices.push_back({float(f), 0, 0});
    shape.vertices.push_back({float(f), 1, 0});
    shape.vertices.push_back({float(f), 2, 0});
    shape.faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
  }
  KX_Object* object = SceneTest::BuildObject({shape});
  objects_.push_back(object);
  KX_Segment& seg = object->Segments[0];
  // Sorted by material, the faces split 2, 1 and 2 over the batches, which puts the middle batch's
  // first vertex at 2 * 3 = 6.
  const uint16_t materials[5] = {uint16_t(m2), uint16_t(m0), uint16_t(m1), uint16_t(m0), uint16_t(m2)};
  seg.NumUVSets = 1;
  // Six floats per face, the three u values first and then the three v values. The memory comes
  // from the engine's allocator because the segment's own free walks these sets.
  seg.UVSets[0] = static_cast<float*>(KX_malloc(sizeof(float) * 6 * 5));
  for (int f = 0; f < 5; ++f) {
    seg.Faces[f].Material = materials[f];
    seg.Faces[f].U[0] = float(f);  // marks the face
    for (int i = 0; i < 6; ++i) seg.UVSets[0][f * 6 + i] = float(10 * f + i);
  }
  KX_ConvertObjectToTnL(object);
  for (int f = 0; f < 5; ++f) {
    // The marker moved with the face, so it tells which row of the extra set has to stand here
    // now. A sort that moved only the faces would leave row f in place.
    const int original = int(seg.Faces[f].U[0]);
    EXPECT_EQ(seg.UVSets[0][f * 6], float(10 * original)) << "face " << f;
    if (f) {
      EXPECT_LE(seg.Faces[f - 1].Material, seg.Faces[f].Material);
    }
  }
  const KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
  ASSERT_EQ(r.BatchCount, 3);
  EXPECT_EQ(r.Batches[0].Material, uint32_t(m0));
  EXPECT_EQ(r.Batches[2].Material, uint32_t(m2));
  EXPECT_EQ(r.Batches[1].First->VertexFormat, 0x252u);  // two coordinate sets
  EXPECT_EQ(r.Batches[1].First->Stride, 44u);
  EXPECT_EQ(r.Batches[1].First->FirstVertex, 6);
  EXPECT_EQ(r.NumVertices, 15);
  EXPECT_EQ(r.NumTriangles, 5);
  // The extra set's u of corner 2 and v of corner 2 land in the second pair.
  const std::vector<float> v = Floats(r.Batches[1].First->VertexBuffer);
  // The second pair makes the vertex 44 bytes, or 11 floats, with the extra u and v at 9 and 10.
  // This batch holds original face 2, whose corner 2 has u at row entry 2 and v at entry 5, giving
  // 22 and 25.
  const float* corner2 = &v[2 * 11];
  EXPECT_EQ(corner2[9], 10.0f * 2 + 2);
  EXPECT_EQ(corner2[10], 10.0f * 2 + 5);
}

// The sort as its rules state it: for gap = n / 2, n / 4, ... 1, passes
// over i = 0 .. n - gap - 1 swapping faces i and i + gap (with their extra
// coordinates) on a greater material, until a pass swaps nothing.
void SortByGapPasses(std::vector<KX_Face>& faces, std::vector<std::vector<float>>& sets) {
  const int n = int(faces.size());
  if (n < 2) return;
  // The gap is halved by integer division, so 11 faces are passed over with gaps 5, 2 and 1.
  for (int gap = n / 2;; gap /= 2) {
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int i = 0; i + gap < n; ++i) {
        // Equal materials are not swapped with each other, yet a swap across a long gap can still
        // carry a face past others of its own material.
        if (faces[size_t(i)].Material <= faces[size_t(i + gap)].Material) continue;
        std::swap(faces[size_t(i)], faces[size_t(i + gap)]);
        for (std::vector<float>& set : sets)
          std::swap_ranges(set.begin() + i * 6, set.begin() + i * 6 + 6, set.begin() + (i + gap) * 6);
        swapped = true;
      }
    }
    // Tested after the passes, so that gap 1 is still run; those passes are what leave neighbours
    // in order.
    if (gap <= 1) break;
  }
}

TEST_F(TnLConvert, SortingLeavesFacesWhereTheGapPassesWould) {
  // Equal materials keep the order the gaps give them, not the file order,
  // so every tie is checked against the passes themselves.
  std::mt19937 random(20240611);
  // 300 does not fit in a byte and 65535 is the largest uint16_t, so a narrower or signed
  // comparison would put them in the wrong place.
  const uint16_t palette[] = {0, 1, 2, 7, 300, 65535};
  struct Case {
    std::vector<uint16_t> materials;
    int sets;        // extra coordinate sets
    bool brokenSet;  // the second set missing: it and those after stay put
  };
  std::vector<Case> cases;
  // With 64 or 65 faces the gaps 32 to 2 are even and compare equal materials, leaving the work to
  // gap 1. With 127 the gaps 63, 31, 15, 7, 3 and 1 are odd and compare different ones.
  for (int n : {64, 65, 127}) {
    Case alternating{{}, 1, false};
    for (int i = 0; i < n; ++i) alternating.materials.push_back(uint16_t(1 - i % 2));
    cases.push_back(alternating);
  }
  cases.push_back({{5, 4, 3, 2, 1, 0, 5, 4, 3, 2, 1}, 2, false});
  // Gap 2 swaps faces 1 and 3, giving 0, 3, 2, 1; gap 1 then moves face 3 to the front, giving 3,
  // 0, 2, 1. A stable sort would give 3, 0, 1, 2 and fail here.
  cases.push_back({{3, 3, 3, 1}, 0, false});
  for (int k = 0; k < 300; ++k) {
    // Initialisers in braces are evaluated left to right, so the two draws always come in the same
    // order.
    Case c{{}, int(random() % 4), random() % 5 == 0};
    // Lengths run from 0 to 89, which takes in the empty segment and the single face.
    const size_t n = random() % 90;
    const size_t kinds = 1 + random() % 6;
    for (size_t i = 0; i < n; ++i) c.materials.push_back(palette[random() % kinds]);
    cases.push_back(c);
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    const int n = int(c.materials.size());
    std::vector<KX_Face> faces(static_cast<size_t>(n));
    std::vector<std::vector<float>> sets(size_t(c.sets), std::vector<float>(size_t(n) * 6));
    for (int f = 0; f < n; ++f) {
      faces[size_t(f)].Material = c.materials[size_t(f)];
      faces[size_t(f)].CornerIndex[0] = f;  // marks the face
      for (size_t s = 0; s < sets.size(); ++s)
        for (int i = 0; i < 6; ++i) sets[s][size_t(f * 6 + i)] = float(1000 * int(s) + 10 * f + i);
    }
    // The segment only borrows the vectors' memory. KX_SortMaterials works in place, so its result
    // is read from faces and sets afterwards.
    KX_Segment seg{};
    seg.NumFaces = n;
    seg.Faces = faces.data();
    seg.NumUVSets = c.sets;
    for (size_t s = 0; s < sets.size(); ++s) seg.UVSets[s] = sets[s].data();
    if (c.brokenSet && c.sets > 1) seg.UVSets[1] = nullptr;
    std::vector<KX_Face> expectedFaces = faces;
    std::vector<std::vector<float>> expectedSets = sets;
    // With three sets and the second missing only set 0 moves, min(3, 1) = 1. With no sets or one
    // set the flag changes nothing.
    const int movedSets = c.brokenSet ? std::min(c.sets, 1) : c.sets;
    std::vector<std::vector<float>> moved(expectedSets.begin(), expectedSets.begin() + movedSets);
    SortByGapPasses(expectedFaces, moved);
    std::copy(moved.begin(), moved.end(), expectedSets.begin());

    KX_SortMaterials(&seg);
    std::vector<int> order, expectedOrder;
    for (int f = 0; f < n; ++f) {
      order.push_back(faces[size_t(f)].CornerIndex[0]);
      expectedOrder.push_back(expectedFaces[size_t(f)].CornerIndex[0]);
      // The material must still be the one given to the marked face, which shows that the two
      // fields moved together.
      EXPECT_EQ(faces[size_t(f)].Material, c.materials[size_t(faces[size_t(f)].CornerIndex[0])]);
    }
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(sets, expectedSets);
  }
}

TEST_F(TnLConvert, LargeBatchesSplitBelowTheIndexLimitAndGetOneLevelOfDetailNodePerRecord) {
  // No two corners share a position, so merging cannot bring the count below the limit.
  constexpr int kFaces = 22000;  // 66,000 distinct corners
  SegmentShape shape;
  for (int f = 0; f < kFaces; ++f) {
    for (int c = 0; c < 3; ++c) shape.vertices.push_back({float(f), float(c), 0});
    shape.faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
  }
  KX_Object* object = Convert({shape});
  const KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
  ASSERT_EQ(r.BatchCount, 1);
  const KX_TnLBuffer* first = r.Batches[0].First;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Next, nullptr);
  const KX_TnLBuffer* second = first->Next;
  EXPECT_EQ(second->Next, nullptr);
  // 65532 corners are exactly 21844 faces. The other 156 faces fill the second record with 468
  // vertices.
  EXPECT_EQ(first->VertexCount, 65532);  // closed once it reached 65535 - 3
  EXPECT_EQ(second->VertexCount, 66000 - 65532);
  EXPECT_EQ(second->FirstVertex, 65532);
  // Indices count from the start of their own record, while SourceVertices keeps the numbering of
  // the whole segment.
  EXPECT_EQ(second->IndexCopy[0], 0);
  EXPECT_EQ(second->SourceVertices[0], 65532u);
  EXPECT_EQ(r.NumVertices, 66000);
  EXPECT_EQ(r.NumTriangles, kFaces);

  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  entities_.push_back(entity);
  // Starts away from 0 so that the reset by KX_MakeLODBuffers shows.
  entity->EntityLOD = 0.5f;
  KX_MakeLODBuffers(entity);
  EXPECT_EQ(entity->EntityLOD, 0.0f);
  for (KX_LODIndexBuffer*** set : entity->LODBuffers) {
    ASSERT_NE(set, nullptr);
    const KX_LODIndexBuffer* a = set[0][0];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->Next, nullptr);
    EXPECT_EQ(a->Next->Next, nullptr);
    ASSERT_NE(a->IndexBuffer, nullptr);
    ASSERT_NE(a->Next->IndexBuffer, nullptr);
    EXPECT_NE(a->IndexBuffer, a->Next->IndexBuffer);
    D3DINDEXBUFFER_DESC d{};
    a->Next->IndexBuffer->GetDesc(&d);
    // Sized by its own record and not by the batch: 468 indices of 2 bytes are 936 bytes.
    EXPECT_EQ(d.Size, uint32_t(second->IndexCount) * 2);
  }
  KX_FreeLODBuffers(entity);
  EXPECT_EQ(entity->LODBuffers[0], nullptr);
  EXPECT_EQ(entity->LODBuffers[1], nullptr);
}

TEST_F(TnLConvert, ShaderFormatTextsChooseTheLayout) {
  KX_VertexShader shader{};
  const int32_t m = AddMaterial(kCountingMethod, 1, 1, 1);
  KX_Material& material = KX_Globals.MaterialTable[m];
  material.VertexShader = &shader;
  std::strcpy(material.VertexShaderName, "vs");
  struct Case {
    const char* text;
    uint32_t format, stride;
  };
  char empty[] = "";
  char normalOnly[] = "D3DFVF_NORMAL\nD3DFVF_DIFFUSE";  // no position: the stride is too small for it all
  // 0x52 is position, normal and colour in 12 + 12 + 4 = 28 bytes, with no coordinates. 0x50 lacks
  // the position bit and counts 12 + 4 = 16.
  const Case cases[] = {{nullptr, 0x52, 28}, {empty, 0x152, 36}, {normalOnly, 0x50, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    shader.FormatText = const_cast<char*>(c.text);
    KX_Object* object = Convert({Square(0, 0, 10)}, {uint16_t(m), uint16_t(m)});
    const KX_TnLBuffer* b = object->SegmentBuffers[0].Batches[0].First;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->VertexFormat, c.format);
    EXPECT_EQ(b->Stride, c.stride);
    EXPECT_EQ(b->Software, 1);  // the device runs no vertex shaders
    const std::vector<float> v = Floats(b->VertexBuffer);
    // Holds for the 16-byte layout too: its first 12 bytes take the position although the format
    // does not name one.
    EXPECT_EQ(v[0], -10.0f);  // the position is written where it fits
  }
  // The shader is a local of this test, so the material table must not keep its address.
  material.VertexShader = nullptr;
}

TEST_F(TnLConvert, EveryBatchTakesTheLayoutOfItsOwnShader) {
  // Two shaders shared by several materials over several segments: each
  // batch's layout follows its material's shader, however often met.
  char wide[] = "D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\nD3DFVF_TEX2\n";
  char narrow[] = "D3DFVF_XYZ\n";
  KX_VertexShader a{}, b{};
  a.FormatText = wide;
  b.FormatText = narrow;
  const int32_t plain = AddMaterial(kCountingMethod, 1, 1, 1);
  const int32_t byA[] = {AddMaterial(kCountingMethod, 2, 2, 2), AddMaterial(kCountingMethod, 3, 3, 3)};
  const int32_t byB = AddMaterial(kCountingMethod, 4, 4, 4);
  for (int32_t m : byA) KX_Globals.MaterialTable[m].VertexShader = &a;
  KX_Globals.MaterialTable[byB].VertexShader = &b;
  KX_Object* object = SceneTest::BuildObject({Square(0, 0, 10), Square(0, 0, 10), Square(0, 0, 10)});
  objects_.push_back(object);
  // Shader a serves segments 0 and 2 with other layouts in between, and segment 2 uses it for both
  // batches. A layout carried over from the batch before would show up as a wrong format or
  // stride.
  const uint16_t materials[3][2] = {{uint16_t(byA[0]), uint16_t(byB)},
                                    {uint16_t(byB), uint16_t(plain)},
                                    {uint16_t(byA[1]), uint16_t(byA[0])}};
  for (int s = 0; s < 3; ++s)
    for (int f = 0; f < 2; ++f) object->Segments[s].Faces[f].Material = materials[s][f];
  KX_ConvertObjectToTnL(object);
  for (int s = 0; s < 3; ++s) {
    const KX_D3DSegmentBuffer& r = object->SegmentBuffers[s];
    ASSERT_EQ(r.BatchCount, 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(testing::Message() << "segment " << s << ", batch " << i);
      const KX_TnLBuffer* t = r.Batches[i].First;
      ASSERT_NE(t, nullptr);
      // Looked up through the batch's own material, because sorting may have changed the order in
      // which the faces were given.
      const KX_VertexShader* shader = KX_Globals.MaterialTable[r.Batches[i].Material].VertexShader;
      const uint32_t format = shader == &a ? 0x252u : shader == &b ? 0x2u : 0x152u;
      const uint32_t stride = shader == &a ? 44u : shader == &b ? 12u : 36u;
      EXPECT_EQ(t->VertexFormat, format);
      EXPECT_EQ(t->Stride, stride);
    }
  }
  for (int32_t m : {byA[0], byA[1], byB}) KX_Globals.MaterialTable[m].VertexShader = nullptr;
}

TEST_F(TnLConvert, BumpVerticesGetBasisVectorsOnlyUnderTheBumpMethod) {
  KX_VertexShader shader{};
  char text[] = "D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\nD3DFVF_TEX1\nEXTRA 36\n";
  shader.FormatText = text;
  // Both rounds use the same shader text and get the same layout, so the method alone decides
  // whether the vectors are filled in.
  for (int32_t method : {KX_METHOD_BUMP_DOT3_MOD, kCountingMethod}) {
    SCOPED_TRACE(method);
    const int32_t m = AddMaterial(method, 1, 1, 1);
    KX_Globals.MaterialTable[m].VertexShader = &shader;
    KX_Object* object = SceneTest::BuildObject({Square(0, 0, 20)});
    objects_.push_back(object);
    KX_Segment& seg = object->Segments[0];
    // u grows with x, v grows downwards.
    for (int f = 0; f < 2; ++f) {
      seg.Faces[f].Material = uint16_t(m);
      for (int c = 0; c < 3; ++c) {
        const KX_Vertex* corner = seg.Faces[f].Corners[c];
        // Maps x from -20..20 to u 0..1; the next line maps y from 20 down to -20 to v 0..1.
        seg.Faces[f].U[c] = (corner->Position[0] + 20) / 40;
        seg.Faces[f].V[c] = (20 - corner->Position[1]) / 40;
      }
    }
    for (int32_t i = 0; i < seg.NumVertices; ++i) seg.Vertices[i].Normal[2] = -2048;  // normalised by the step
    KX_ConvertObjectToTnL(object);
    const KX_TnLBuffer* b = object->SegmentBuffers[0].Batches[0].First;
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->VertexFormat, 0x153u);
    ASSERT_EQ(b->Stride, 72u);
    const std::vector<float> v = Floats(b->VertexBuffer);
    for (int32_t i = 0; i < b->VertexCount; ++i) {
      // A vertex is 72 / 4 = 18 floats: nine of ordinary data, then the nine that EXTRA 36 adds
      // for three vectors.
      const float* basis = &v[size_t(i) * 18 + 9];
      const std::vector<float> got(basis, basis + 9);
      if (method == KX_METHOD_BUMP_DOT3_MOD) {
        // The first vector follows growing u, +x, and the second growing v, -y. The third is their
        // cross product, (0, 0, -1), which is also the direction of the normal.
        EXPECT_EQ(got, (std::vector<float>{1, 0, 0, 0, -1, 0, 0, 0, -1})) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[size_t(i) * 18 + 5], -1.0f);
      } else {
        EXPECT_EQ(got, std::vector<float>(9, 0.0f)) << "vertex " << i;
      }
    }
  }
}

TEST_F(TnLConvert, BasisVectorsUseWholeTrianglesInsideTheBuffer) {
  // Three bump vertices of a right triangle, indices of one whole triangle,
  // one naming a vertex past the buffer and a dangling pair.
  IDirect3DVertexBuffer8* vb = KX_MakeVertexBuffer(0x153, 72, 3, 0);
  auto* v = static_cast<float*>(KX_LockVertexBuffer(vb));
  const float corners[3][2] = {{0, 0}, {1, 0}, {0, -1}};
  for (int i = 0; i < 3; ++i) {
    v[i * 18 + 0] = corners[i][0];
    v[i * 18 + 1] = corners[i][1];
    v[i * 18 + 5] = -1;
    v[i * 18 + 7] = corners[i][0];   // u = x
    v[i * 18 + 8] = -corners[i][1];  // v = -y
    v[i * 18 + 9] = 5;               // stale S is cleared first
  }
  KX_UnlockVertexBuffer(vb);
  for (int32_t index32 : {0, 1}) {
    // Decides the width of the index buffer made next, so the two rounds cover 16-bit and 32-bit
    // indices.
    KX_Settings.Index32 = index32;
    IDirect3DIndexBuffer8* ib = KX_MakeIndexBuffer(8, 0);
    // Eight indices hold two whole triangles. The second names vertex 7 of a buffer of three and
    // must be left out, and the last two indices form no triangle.
    const uint32_t indices[8] = {0, 1, 2, 0, 7, 1, 2, 0};
    void* p = KX_LockIndexBuffer(ib, 0);
    for (int i = 0; i < 8; ++i) {
      if (index32) static_cast<uint32_t*>(p)[i] = indices[i];
      else static_cast<uint16_t*>(p)[i] = uint16_t(indices[i]);
    }
    KX_UnlockIndexBuffer(ib);
    KX_Settings.Index32 = 1 - index32;  // the buffer's own width is read
    KX_CreateBasisVectors(vb, ib);
    v = static_cast<float*>(KX_LockVertexBuffer(vb));
    EXPECT_EQ(std::vector<float>(v + 9, v + 18), (std::vector<float>{1, 0, 0, 0, -1, 0, 0, 0, -1}));
    KX_UnlockVertexBuffer(vb);
    KX_FreeIndexBuffer(ib);
  }
  // Null buffers must be accepted without any effect.
  KX_CreateBasisVectors(nullptr, nullptr);
  KX_FreeVertexBuffer(vb);
}

TEST_F(TnLConvert, BadModelDataIsSkippedAndLogged) {
  SegmentShape shape = Square(0, 0, 10);
  KX_Object* object = SceneTest::BuildObject({shape});
  objects_.push_back(object);
  KX_Segment& seg = object->Segments[0];
  KX_Vertex stray{};
  // A corner that points outside the segment's vertices costs the whole face, which is why three
  // indices are left of six.
  seg.Faces[1].Corners[1] = &stray;  // not a vertex of the segment
  seg.NumUVSets = 9;                 // only seven extra sets exist
  for (float*& set : seg.UVSets) set = static_cast<float*>(KX_malloc(sizeof(float) * 6 * 2));
  // Both faces have the same number, so they still form one batch, and a material past the table
  // falls back to the default layout with the extra sets added.
  seg.Faces[0].Material = seg.Faces[1].Material = 200;  // past the table
  KX_ConvertObjectToTnL(object);
  const KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
  ASSERT_EQ(r.BatchCount, 1);
  const KX_TnLBuffer* b = r.Batches[0].First;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->IndexCount, 3);
  // The face's own coordinates and seven extra sets make eight, at 8 bytes each after the 28 of
  // position, normal and colour.
  EXPECT_EQ(b->VertexFormat, 0x852u);  // eight coordinate sets
  EXPECT_EQ(b->Stride, 28u + 64u);

  // A refused lock leaves the buffers as created.
  kxp::d3dtest::RefuseNextBufferLock();
  KX_ConvertObjectToTnL(object);
  b = object->SegmentBuffers[0].Batches[0].First;
  ASSERT_NE(b, nullptr);
  // The index buffer still reads as zeros, while IndexCopy, kept in ordinary memory, is filled in
  // regardless of the lock.
  EXPECT_EQ(Indices16(b->IndexBuffer), (std::vector<uint16_t>{0, 0, 0}));
  EXPECT_EQ(b->IndexCopy[1], 1);
  EXPECT_TRUE(Fatals().empty());
  seg.NumUVSets = 7;  // the segment's own free walks the count
}

TEST_F(TnLConvert, FastVariantSizesEachBatchByTheSegment) {
  const int32_t a = AddMaterial(kCountingMethod, 1, 1, 1), b = AddMaterial(kCountingMethod, 2, 2, 2);
  KX_Object* object = SceneTest::BuildObject({Square(0, 0, 10)});
  objects_.push_back(object);
  KX_Segment& seg = object->Segments[0];
  // The first face gets the later material, so sorting has to swap the two.
  seg.Faces[0].Material = uint16_t(b);
  seg.Faces[1].Material = uint16_t(a);
  KX_ConvertObjectToTnLFast(object);
  const KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
  ASSERT_EQ(r.BatchCount, 2);
  for (int i = 0; i < 2; ++i) {
    const KX_TnLBuffer* t = r.Batches[i].First;
    ASSERT_NE(t, nullptr);
    // Four vertices for a single face that uses three: this variant gives each batch room for all
    // the segment's vertices and does no merging.
    EXPECT_EQ(t->VertexCount, 4);
    for (int k = 0; k < 3; ++k) EXPECT_LT(t->IndexCopy[k], 4);
  }
  // Face 1 keeps the segment's own vertex numbers 1, 3, 2, where KX_ConvertObjectToTnL would
  // number them 0, 1, 2 as it met them.
  EXPECT_EQ(std::vector<uint16_t>(r.Batches[0].First->IndexCopy, r.Batches[0].First->IndexCopy + 3),
            (std::vector<uint16_t>{1, 3, 2}));
  EXPECT_EQ(r.Batches[1].First->FirstVertex, 4);
  EXPECT_EQ(r.NumVertices, 8);
  const std::vector<float> v = Floats(r.Batches[0].First->VertexBuffer);
  EXPECT_EQ(v[3 * 9], 10.0f);  // slot 3 holds vertex 3
}

}  // namespace
