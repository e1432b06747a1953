// KXO device buffers and progressive meshes on the hardware path: buffers
// saved and loaded back byte for byte, conversion after loading, broken
// buffer blocks, and level-of-detail index buffers built from the device
// collapse tables.
#include <fstream>
#include <functional>

#include <kxp/byte_order.h>

#include "KX_Image.h"
#include "KX_KXO.h"
#include "KX_KXOWriteInternal.h"
#include "KX_ProgressiveMesh.h"
#include "KX_ProgressiveMeshInternal.h"
#include "tnl_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

KX_Object* LoadBytes(const Bytes& b, int32_t flags = 0) {
  std::ofstream("buffers.kxo", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return KX_LoadKXO("buffers.kxo", flags);
}

// The ids of the chunks directly inside a segment block, every segment's.
std::vector<uint16_t> SegmentChunkIds(const Bytes& b) {
  std::vector<uint16_t> ids;
  // The first 6 bytes are the file chunk's own header, a 16-bit id and a 32-bit size, so the walk
  // starts just inside it. Sizes include the header, which is why adding one leads straight to the
  // next chunk.
  for (size_t p = 6; p + 6 <= b.size(); p += kxp::LE32(&b[p + 2])) {
    if (kxp::LE16(&b[p]) != KXO_SEGMENTS) continue;
    const size_t end = p + kxp::LE32(&b[p + 2]);
    // The segment block's 6-byte header is followed by a 4-byte segment count, so its first child
    // is 10 bytes in.
    for (size_t q = p + 10; q + 6 <= end; q += kxp::LE32(&b[q + 2])) ids.push_back(uint16_t(kxp::LE16(&b[q])));
  }
  return ids;
}

Bytes VertexBytes(const KX_TnLBuffer& b) {
  const auto* data = static_cast<const uint8_t*>(KX_LockVertexBuffer(b.VertexBuffer));
  // The bytes are copied while the buffer is locked, since the pointer must not be used after the
  // unlock.
  Bytes out(data, data + size_t(b.VertexCount) * b.Stride);
  KX_UnlockVertexBuffer(b.VertexBuffer);
  return out;
}

// A grid of w x h unit quads in the view plane, two triangles each.
SegmentShape Grid(int w, int h) {
  // Grid(2, 1) has 3 x 2 = 6 vertices and 4 triangles, and Grid(4, 4) has 25 and 32. The depth (x
  // * y) % 3 keeps the surface from being flat.
  SegmentShape s;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) s.vertices.push_back({float(x * 4 - 8), float(y * 4 - 8), float((x * y) % 3)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // a and b are the quad's corners in row y, c and d those in the next row. In Grid(4, 4) the
      // quad at x = 2, y = 1 gets 7, 8, 12 and 13; both its triangles use the diagonal from a to
      // d.
      const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      s.faces.push_back({a, c, d});
      s.faces.push_back({a, d, b});
    }
  return s;
}

}  // namespace

class KxoBuffersTest : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    // A failed ASSERT inside StartTnL leaves only StartTnL, so the macro is needed to stop SetUp
    // here as well.
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    material_ = AddMaterial(kCountingMethod, 255, 255, 255);
  }
  void TearDown() override {
    KX_Settings.Index32 = 0;
    KX_Globals.LODLevel = 1.0f;
    TnLTest::TearDown();
  }
  KX_Object* Loaded(const Bytes& b, int32_t flags = 0) {
    KX_Object* o = LoadBytes(b, flags);
    if (o) objects_.push_back(o);
    return o;
  }
  int32_t material_ = 0;
};

TEST_F(KxoBuffersTest, BuffersComeBackByteForByteAndMeshFilesAreConverted) {
  KX_Object* object = Converted({Square(0, 0, 20), Grid(2, 1)}, material_)->Object;
  ASSERT_EQ(KX_SaveKXO("zero.kxo", object, 0), 1);
  ASSERT_EQ(KX_SaveKXO("two.kxo", object, KX_KXO_BUFFERS_ONLY), 1);
  ASSERT_EQ(KX_SaveKXO("four.kxo", object, KX_KXO_MESH_ONLY), 1);
  const std::vector<uint16_t> zeroIds = SegmentChunkIds(ReadBytes("zero.kxo"));
  EXPECT_EQ(std::count(zeroIds.begin(), zeroIds.end(), KXO_SEG_BUFFERS), 2);
  const std::vector<uint16_t> twoIds = SegmentChunkIds(ReadBytes("two.kxo"));
  EXPECT_EQ(std::count(twoIds.begin(), twoIds.end(), KXO_SEG_VERTICES), 0);
  EXPECT_EQ(std::count(twoIds.begin(), twoIds.end(), KXO_SEG_BUFFERS), 2);

  KX_Object* loaded = Loaded(ReadBytes("two.kxo"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->SegmentBuffers, nullptr);
  for (int32_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(loaded->Segments[s].Flags & KX_SEGMENT_TNL);
    const KX_D3DSegmentBuffer& a = loaded->SegmentBuffers[s];
    const KX_D3DSegmentBuffer& b = object->SegmentBuffers[s];
    ASSERT_EQ(a.BatchCount, b.BatchCount);
    EXPECT_EQ(a.NumVertices, b.NumVertices);
    EXPECT_EQ(a.NumTriangles, b.NumTriangles);
    for (int32_t g = 0; g < a.BatchCount; ++g) {
      EXPECT_EQ(a.Batches[g].Material, b.Batches[g].Material);
      const KX_TnLBuffer* x = a.Batches[g].First;
      const KX_TnLBuffer* y = b.Batches[g].First;
      // Both chains are walked in step and the loop ends with the shorter one; the two null checks
      // after it then catch a chain with buffers left over.
      for (; x && y; x = x->Next, y = y->Next) {
        EXPECT_EQ(x->VertexCount, y->VertexCount);
        ASSERT_EQ(x->IndexCount, y->IndexCount);
        EXPECT_EQ(x->VertexFormat, y->VertexFormat);
        EXPECT_EQ(x->Stride, y->Stride);
        EXPECT_EQ(x->FirstVertex, y->FirstVertex);
        EXPECT_EQ(VertexBytes(*x), VertexBytes(*y));
        EXPECT_EQ(0, std::memcmp(x->IndexCopy, y->IndexCopy, sizeof(uint16_t) * size_t(x->IndexCount)));
        EXPECT_EQ(0, std::memcmp(x->SourceVertices, y->SourceVertices, sizeof(uint32_t) * size_t(x->VertexCount)));
      }
      EXPECT_EQ(x, nullptr);
      EXPECT_EQ(y, nullptr);
    }
  }

  // A file without buffers is converted once loaded with the pipeline on.
  KX_Object* mesh = Loaded(ReadBytes("four.kxo"));
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->SegmentBuffers, nullptr);
  EXPECT_EQ(mesh->SegmentBuffers[1].NumTriangles, 4);
  EXPECT_TRUE(mesh->Segments[1].Flags & KX_SEGMENT_TNL);

  // With the pipeline off the buffers are still read, and no segment is flagged.
  KX_Globals.D3DPipeline = 0;
  KX_Object* off = Loaded(ReadBytes("zero.kxo"));
  ASSERT_NE(off, nullptr);
  EXPECT_NE(off->SegmentBuffers, nullptr);
  EXPECT_FALSE(off->Segments[0].Flags & KX_SEGMENT_TNL);
}

namespace {

// A segment block of one segment whose 0x1051 block the body writes, after
// what `before` writes at the top level.
Bytes BufferFile(const std::function<void(KXO_Writer&)>& block,
                 const std::function<void(KXO_Writer&)>& before = [](KXO_Writer&) {}) {
  KXO_Writer w;
  w.Begin(KXO_FILE);
  // What this writes stands ahead of the segment block, which puts a material table before the
  // groups that refer to it.
  before(w);
  w.Begin(KXO_SEGMENTS);
  w.U32(1);
  w.Begin(KXO_SEG_NAME);
  w.String("s");
  w.End();
  // The callback writes only the chunk's contents; the three End calls after it close the buffer,
  // segment and file chunks from the inside out.
  w.Begin(KXO_SEG_BUFFERS);
  block(w);
  w.End();
  w.End();
  w.End();
  return w.Bytes;
}

// One buffer of three vertices at x = marker (the rest of each vertex zero)
// and one triangle.
void Buffer(KXO_Writer& w, float marker, uint32_t stride = 12, uint16_t lastIndex = 2, uint32_t format = D3DFVF_XYZ) {
  // The header is vertex count, index count, format and stride, followed by a 32-bit number per
  // vertex, the vertices and the 16-bit indices. With the defaults that is 16 + 12 + 36 + 6 = 70
  // bytes.
  w.U32(3), w.U32(3), w.U32(format), w.U32(stride);
  for (uint32_t v = 0; v < 3; ++v) w.U32(v);
  for (uint32_t v = 0; v < 3; ++v) {
    w.F32(marker), w.F32(float(v)), w.F32(0);
    // Fills the vertex up to the stride. A stride of 8 adds nothing, so a vertex still takes 12
    // bytes and only the header claims less.
    for (uint32_t extra = 12; extra < stride; ++extra) w.U8(0);
  }
  w.U16(0), w.U16(1), w.U16(lastIndex);
}

}  // namespace

TEST_F(KxoBuffersTest, AGroupKeepsItsBuffersInFileOrderAndWideIndicesKeepTheirValues) {
  KX_Settings.Index32 = 1;
  KX_Object* loaded = Loaded(BufferFile([](KXO_Writer& w) {
    w.U32(0);  // no collapse tables
    w.U32(1), w.U32(0), w.U32(3);
    for (float marker : {1.0f, 2.0f, 3.0f}) Buffer(w, marker);
  }));
  ASSERT_NE(loaded, nullptr);
  const KX_D3DSegmentBuffer& r = loaded->SegmentBuffers[0];
  EXPECT_EQ(r.NumVertices, 9);
  EXPECT_EQ(r.NumTriangles, 3);
  float marker = 1.0f;
  int32_t first = 0;
  // The markers give the order away: the chain must read 1, 2, 3 as the file does, and FirstVertex
  // is the sum of the vertex counts before it, 0, 3 and 6.
  for (const KX_TnLBuffer* b = r.Batches[0].First; b; b = b->Next, marker += 1, first += 3) {
    float x;
    std::memcpy(&x, VertexBytes(*b).data(), 4);
    EXPECT_EQ(x, marker);
    EXPECT_EQ(b->FirstVertex, first);
    // Three 32-bit indices are 12 bytes. The file stores them in 16 bits, so finding 2 in the
    // third 32-bit place shows that they were widened and not copied as they were.
    const auto* wide = static_cast<const uint32_t*>(KX_LockIndexBuffer(b->IndexBuffer, 12));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[2], 2u);
    KX_UnlockIndexBuffer(b->IndexBuffer);
  }
  EXPECT_EQ(marker, 4.0f);
}

// Group materials always go through the file's material table: a number the
// file does not hold (and every number when no materials were read) is
// engine material 0, never a file number taken for an engine index.
TEST_F(KxoBuffersTest, GroupMaterialsGoThroughTheFilesMaterialTable) {
  const auto groups = [](KXO_Writer& w) {
    w.U32(0), w.U32(3);
    // Numbers 1 and 0 come in swapped order so that a group's position cannot pass for its
    // material, and 7 lies beyond the two materials the file can hold.
    for (uint32_t material : {1u, 0u, 7u}) {
      w.U32(material), w.U32(1);
      Buffer(w, 1);
    }
  };
  const auto materials = [](KXO_Writer& w) {
    w.Begin(KXO_MATERIALS);
    for (const char* name : {"first", "second"}) {
      w.Begin(KXO_MAT_NAME);
      w.String(name);
      w.End();
      w.Begin(KXO_MAT_END);
      w.End();
    }
    w.End();
  };
  const struct {
    const char* what;
    bool withMaterials;
    int32_t flags;
    bool mapped;
  } cases[] = {{"materials read", true, 0, true}, {"materials skipped", true, 1, false}, {"no materials", false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KX_Object* o = Loaded(c.withMaterials ? BufferFile(groups, materials) : BufferFile(groups), c.flags);
    ASSERT_NE(o, nullptr);
    const KX_MaterialBatch* b = o->SegmentBuffers[0].Batches;
    const uint32_t first = uint32_t(KX_FindMaterial("first")), second = uint32_t(KX_FindMaterial("second"));
    // File number 1 is the second name written, so the first group must get the engine's index of
    // "second".
    EXPECT_EQ(b[0].Material, c.mapped ? second : 0u);
    EXPECT_EQ(b[1].Material, c.mapped ? first : 0u);
    EXPECT_EQ(b[2].Material, 0u);
  }
}

TEST_F(KxoBuffersTest, BrokenBufferBlocksAreRefused) {
  // The two refused texture-set cases have strides with room for their sets, so the stride is not
  // what fails them: nine sets need 12 + 9 * 8 = 84 and get exactly that, fifteen need 132 and get
  // 200. The set count sits in bits 8 to 11 of the format, so 0x900 means nine.
  struct Case {
    const char* what;
    std::function<void(KXO_Writer&)> block;
  } cases[] = {
      {"a stride below its format's size", [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1); Buffer(w, 1, 8); }},
      {"an index beyond the buffer", [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1); Buffer(w, 1, 12, 3); }},
      {"tables of another vertex count",
       [](KXO_Writer& w) {
         // The tables are for 2 vertices, but the one buffer after them holds 3.
         w.U32(2);
         for (int i = 0; i < 5; ++i) w.U32(0);
         w.U32(1), w.U32(0), w.U32(1);
         Buffer(w, 1);
       }},
      {"a collapse entry beyond the vertices", [](KXO_Writer& w) { w.U32(1), w.U32(4), w.U32(0), w.U32(0); }},
      {"more buffers than the chunk", [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1000); }},
      {"nine texture sets, eight more than a segment holds",
       [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1); Buffer(w, 1, 12 + 9 * 8, 2, D3DFVF_XYZ | 0x900); }},
      {"fifteen texture sets", [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1); Buffer(w, 1, 200, 2, D3DFVF_XYZ | 0xF00); }},
      {"a buffer beyond the chunk", [](KXO_Writer& w) { w.U32(0), w.U32(1), w.U32(0), w.U32(1), w.U32(1000), w.U32(3), w.U32(D3DFVF_XYZ), w.U32(12); }},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadBytes(BufferFile(c.block)), nullptr) << c.what;

  // Eight sets are the most a segment holds: the base one and seven more.
  KX_Object* eight = Loaded(BufferFile([](KXO_Writer& w) {
    w.U32(0), w.U32(1), w.U32(0), w.U32(1);
    // The stride is 12 for the position and 8 for each of the eight sets, 76 in all.
    Buffer(w, 1, 12 + 8 * 8, 2, D3DFVF_XYZ | D3DFVF_TEX8);
  }));
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->Segments[0].NumUVSets, 7);
}

TEST_F(KxoBuffersTest, LevelOfDetailIndexBuffersFollowTheDeviceCollapseMap) {
  for (int32_t wide : {0, 1}) {
    SCOPED_TRACE(wide);
    KX_Settings.Index32 = wide;
    KX_Entity* entity = Converted({Grid(4, 4)}, material_);
    KX_Object* object = entity->Object;
    KX_D3DSegmentBuffer& r = object->SegmentBuffers[0];
    ASSERT_EQ(r.BatchCount, 1);
    KX_TnLBuffer& chunk = *r.Batches[0].First;
    // Looks up the position behind each index, so the result describes the triangles themselves
    // and stays equal when vertices and indices are renumbered together.
    const auto corners = [&] {
      const Bytes data = VertexBytes(chunk);
      std::vector<std::array<float, 3>> out;
      for (int32_t i = 0; i < chunk.IndexCount; ++i) {
        std::array<float, 3> p;
        std::memcpy(p.data(), &data[size_t(chunk.IndexCopy[i]) * chunk.Stride], 12);
        out.push_back(p);
      }
      return out;
    };
    const auto before = corners();

    KX_CalculateProgressiveMapping(object);
    ASSERT_NE(r.CollapseMap, nullptr);
    EXPECT_EQ(r.Reordered, 1);  // one range in one buffer: stored in rank order
    // Each vertex collapses to one with a lower number, so following the map far enough gets below
    // a kept count of one or more. Vertex 0 has nothing lower and is left out.
    for (int32_t i = 1; i < r.NumVertices; ++i) EXPECT_LT(r.CollapseMap[i], i);
    EXPECT_EQ(corners(), before);  // the same triangles, renumbered

    KX_MakeLODBuffers(entity);
    const auto indices = [&](int32_t set) {
      const KX_LODIndexBuffer* node = entity->LODBuffers[set][0][0];
      std::vector<uint32_t> out;
      const void* data = KX_LockIndexBuffer(node->IndexBuffer, 0);
      for (int32_t i = 0; i < node->IndexCount; ++i)
        out.push_back(wide ? static_cast<const uint32_t*>(data)[i] : static_cast<const uint16_t*>(data)[i]);
      KX_UnlockIndexBuffer(node->IndexBuffer);
      return out;
    };
    KX_Globals.LODLevel = 1.0f;
    // The call works from LODLevel, so that is set first; at 1.0 set 1 must hold the full index
    // list.
    KX_CreateProgressiveMesh(entity, 1);
    EXPECT_EQ(entity->EntityLOD, 1.0f);
    EXPECT_EQ(indices(1), std::vector<uint32_t>(chunk.IndexCopy, chunk.IndexCopy + chunk.IndexCount));

    KX_Globals.LODLevel = 0.5f;
    KX_CreateProgressiveMesh(entity, 1);
    const std::vector<uint32_t> half = indices(1);
    // The count is cut to a whole number: 25 vertices at 0.5 would give 12.5 and k = 12, so only
    // vertices 0 to 11 may appear.
    const uint32_t k = uint32_t(float(r.NumVertices) * 0.5f);
    EXPECT_LT(half.size(), size_t(chunk.IndexCount));
    EXPECT_GT(half.size(), 0u);
    for (size_t t = 0; t + 2 < half.size(); t += 3) {
      EXPECT_LT(std::max({half[t], half[t + 1], half[t + 2]}), k);
      // A triangle with two corners on the same vertex has no area and must have been dropped, not
      // stored.
      EXPECT_TRUE(half[t] != half[t + 1] && half[t + 1] != half[t + 2] && half[t] != half[t + 2]);
    }
    EXPECT_EQ(entity->LODBuffers[0][0][0]->IndexCount, chunk.IndexCount);  // the other set is untouched

    KX_Globals.LODLevel = 0.01f;  // fewer than one vertex: every triangle collapses
    KX_CreateProgressiveMesh(entity, 1);
    EXPECT_TRUE(indices(1).empty());
  }
}
