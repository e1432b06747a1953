// Face meshes: polygons and meshes packed into shared batches of under
// 4,000 vertices with their winding reversed, patches tessellated onto the
// curve a textbook Bezier gives, patch sizes, and each face's material.
#include <cmath>

#include "BspLevels.h"
#include "KX_VertexBuffer.h"
#include "bsp_fixture.h"

namespace {

using bspmake::LevelBuilder;
using bspmake::Vec3;

constexpr char kFaceArchive[] = "mesh.pbs";

// One leaf holding the faces, under a node with an empty second leaf.
void AddRoom(LevelBuilder& l, const std::vector<int32_t>& faces) {
  const int32_t leaf = l.Leaf(0, {-1024, -1024, -1024}, {1024, 1024, 1024}, faces, {});
  const int32_t empty = l.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
  l.Node(l.Plane({0, 0, 1}, 2000), -1 - empty, -1 - leaf, {-1024, -1024, -1024}, {1024, 1024, 1024});
}

class BspFaceMesh : public BspDeviceTest {
 protected:
  void TearDown() override {
    KXBSP_Free(level_);
    BspDeviceTest::TearDown();
  }

  KXBSP_Level* LoadBuilt(const LevelBuilder& l, const std::vector<bspmake::Picture>& pictures = {}) {
    const auto here = std::filesystem::current_path();
    EXPECT_TRUE(bspmake::WritePackage(here, kFaceArchive, l, {}));
    EXPECT_TRUE(bspmake::WritePictures(here, pictures));
    level_ = KXBSP_Load(kFaceArchive);
    return level_;
  }

  KXBSP_Level* level_ = nullptr;
};

// Reads a batch's vertices and 16-bit indices back from the device buffers.
struct BatchCopy {
  std::vector<KXBSP_DeviceVertex> vertices;
  std::vector<uint16_t> indices;
};

BatchCopy ReadBatch(const KXBSP_Batch* batch, int32_t vertices) {
  BatchCopy copy;
  auto* v = (const KXBSP_DeviceVertex*)KX_LockVertexBuffer(batch->VertexBuffer);
  if (v) copy.vertices.assign(v, v + vertices);
  KX_UnlockVertexBuffer(batch->VertexBuffer);
  if (batch->IndexBuffer) {
    auto* i = (const uint16_t*)KX_LockIndexBuffer(batch->IndexBuffer, 0);
    if (i) copy.indices.assign(i, i + batch->NumIndices);
    KX_UnlockIndexBuffer(batch->IndexBuffer);
  }
  return copy;
}

TEST_F(BspFaceMesh, BatchesHoldUnder4000VerticesAndFacesNeverStraddleThem) {
  ASSERT_NO_FATAL_FAILURE(Start());
  LevelBuilder l("ms");
  l.Texture("plain");
  std::vector<int32_t> faces;
  // Six mesh vertices a face: 666 faces take 3,996; the 667th opens a batch.
  for (int i = 0; i < 700; ++i) {
    const float y = float(i);
    faces.push_back(l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, y, 0}, {64, y, 0}, {64, y, 32}, {0, y, 32}}}));
  }
  AddRoom(l, faces);
  KXBSP_Level* level = LoadBuilt(l);
  ASSERT_NE(level, nullptr);
  KXBSP_Batch* first = level->FirstBatch;
  ASSERT_NE(first, nullptr);
  KXBSP_Batch* second = first->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Next, nullptr);
  EXPECT_EQ(first->NumIndices, 666 * 6);
  EXPECT_EQ(second->NumIndices, 34 * 6);
  EXPECT_EQ(first->VertexFormat, 0x252);
  EXPECT_EQ(first->VertexSize, 44);

  const BatchCopy a = ReadBatch(first, 666 * 6), b = ReadBatch(second, 34 * 6);
  ASSERT_EQ(a.indices.size(), 666u * 6);
  const struct {
    int face;
    const KXBSP_Batch* batch;
    const BatchCopy* copy;
    uint32_t base;
  } cases[] = {{0, first, &a, 0}, {1, first, &a, 6}, {665, first, &a, 3990}, {666, second, &b, 0}, {699, second, &b, 198}};
  for (const auto& c : cases) {
    const KXBSP_FaceDraw& d = level->FaceDraws[c.face];
    EXPECT_EQ(d.Batch, c.batch) << c.face;
    EXPECT_EQ(d.BaseVertex, c.base) << c.face;
    EXPECT_EQ(d.FirstIndex, c.base) << c.face;
    EXPECT_EQ(d.Triangles, 2u) << c.face;
    // Mesh vertices 0 1 2, 0 2 3 become 0 2 1, 0 3 2 with the winding reversed.
    const uint16_t want[6] = {0, 2, 1, 3, 5, 4};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(c.copy->indices[c.base + k], c.base + want[k]) << c.face << " " << k;
    // Copied in mesh order, white, second and third axes exchanged.
    const KXBSP_Face& face = level->Faces[c.face];
    for (int k = 0; k < 6; ++k) {
      const KXBSP_Vertex& src = level->Vertices[face.FirstVertex + level->MeshVertices[face.FirstMeshVertex + k]];
      const KXBSP_DeviceVertex& v = c.copy->vertices[c.base + k];
      EXPECT_EQ(v.Position[0], src.Position[0]);
      EXPECT_EQ(v.Position[1], src.Position[2]);
      EXPECT_EQ(v.Position[2], src.Position[1]);
      EXPECT_EQ(v.Normal[1], src.Normal[2]);
      EXPECT_EQ(v.Diffuse, 0xFFFFFFFFu);
      EXPECT_EQ(v.TexCoord[0], src.TexCoord[0]);
      EXPECT_EQ(v.LightmapCoord[1], src.LightmapCoord[1]);
    }
  }
  EXPECT_TRUE(kxtest::Fatals().empty());
}

// The point of a row of quadratic Bezier segments (n control points) at
// grid point i of N, in one coordinate.
float CurveAt(const std::vector<float>& p, int32_t i, int32_t N) {
  const int32_t segments = int32_t(p.size() - 1) / 2;
  const float x = float(i) * float(segments) / float(N - 1);
  const int32_t k = std::min(int32_t(x), segments - 1);
  const float t = x - float(k), u = 1 - t;
  return u * u * p[2 * k] + 2 * u * t * p[2 * k + 1] + t * t * p[2 * k + 2];
}

// A textbook biquadratic Bezier surface at grid point (r, c) of w x h.
Vec3 SurfaceAt(const std::vector<Vec3>& points, int32_t pw, int32_t ph, int32_t r, int32_t c, int32_t w, int32_t h) {
  Vec3 out{};
  for (int k = 0; k < 3; ++k) {
    std::vector<float> column;
    for (int32_t row = 0; row < ph; ++row) {
      std::vector<float> line;
      for (int32_t col = 0; col < pw; ++col) line.push_back(points[size_t(row * pw + col)][k]);
      column.push_back(CurveAt(line, c, w));
    }
    out[k] = CurveAt(column, r, h);
  }
  return out;
}

TEST_F(BspFaceMesh, PatchesLieOnTheirBezierSurfaceAtEveryGridPoint) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Middle control points raised by H over segments 128 units long: the
  // midpoint strays H/2, H/8, H/32 from them after 0, 1, 2 halvings, so
  // H below 40 needs none, below 160 one, below 640 two, else three.
  auto bulge = [](int32_t pw, int32_t ph, float height) {
    std::vector<Vec3> points;
    for (int32_t r = 0; r < ph; ++r)
      for (int32_t c = 0; c < pw; ++c)
        points.push_back({float(c) * 64, float(r) * 64, r % 2 == 1 || c % 2 == 1 ? height : 0.0f});
    return points;
  };
  // Five points across at three halvings would be 33 wide, seven at two 25:
  // both are held to what puts a grid point under every control point.
  const struct {
    int32_t pw, ph;
    float height;
    int32_t w, h;
  } cases[] = {{3, 3, 1000, 17, 17}, {3, 3, 10, 3, 3}, {5, 3, 1000, 17, 17}, {7, 3, 200, 13, 9}, {3, 9, 100, 5, 17}};
  LevelBuilder l("pt");
  l.Texture("plain");
  std::vector<int32_t> faces;
  for (const auto& c : cases) faces.push_back(l.Patch(0, c.pw, c.ph, bulge(c.pw, c.ph, c.height)));
  AddRoom(l, faces);
  KXBSP_Level* level = LoadBuilt(l);
  ASSERT_NE(level, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const KXBSP_FaceDraw& d = level->FaceDraws[faces[i]];
    ASSERT_NE(d.Batch, nullptr) << i;
    ASSERT_EQ(d.Batch->NumVertices, c.w * c.h) << i;
    EXPECT_EQ(d.Triangles, uint32_t((c.w - 1) * (c.h - 1) * 2)) << i;
    EXPECT_EQ(d.Batch->NumIndices, (c.w - 1) * (c.h - 1) * 6) << i;
    EXPECT_EQ(d.Batch->Next, nullptr);
    const BatchCopy copy = ReadBatch(d.Batch, c.w * c.h);
    const std::vector<Vec3> points = bulge(c.pw, c.ph, c.height);
    for (int32_t r = 0; r < c.h; ++r)
      for (int32_t col = 0; col < c.w; ++col) {
        const Vec3 want = SurfaceAt(points, c.pw, c.ph, r, col, c.w, c.h);
        const KXBSP_DeviceVertex& v = copy.vertices[size_t(r * c.w + col)];
        EXPECT_NEAR(v.Position[0], want[0], 1e-3) << i << " " << r << " " << col;
        EXPECT_NEAR(v.Position[1], want[2], 1e-3) << i << " " << r << " " << col;
        EXPECT_NEAR(v.Position[2], want[1], 1e-3) << i << " " << r << " " << col;
        // Texture coordinates run evenly 0-1 and are halved the same way.
        EXPECT_NEAR(v.TexCoord[0], float(col) / float(c.w - 1), 1e-5);
        EXPECT_NEAR(v.TexCoord[1], float(r) / float(c.h - 1), 1e-5);
        EXPECT_EQ(v.Diffuse, 0xFFFFFFFFu);
      }
    // Cell (0, 0): (0, w, 1) then (1, w, w + 1).
    ASSERT_GE(copy.indices.size(), 6u);
    const uint16_t w = uint16_t(c.w);
    const std::vector<uint16_t> cell(copy.indices.begin(), copy.indices.begin() + 6);
    EXPECT_EQ(cell, (std::vector<uint16_t>{0, w, 1, 1, w, uint16_t(w + 1)})) << i;
  }
  // Only patches: the shared batch holds nothing and has no index buffer.
  ASSERT_NE(level->FirstBatch, nullptr);
  EXPECT_EQ(level->FirstBatch->NumIndices, 0);
  EXPECT_EQ(level->FirstBatch->IndexBuffer, nullptr);
  EXPECT_TRUE(kxtest::Fatals().empty());
}

TEST_F(BspFaceMesh, EachFaceGetsTheMaterialOfItsPictureLightmapOrShader) {
  ASSERT_NO_FATAL_FAILURE(Start());
  KX_AllocTextures(64);
  ASSERT_TRUE(bspmake::WriteRooms(std::filesystem::current_path()));
  level_ = KXBSP_Load(bspmake::kRoomsArchive);
  KXBSP_Level* l = level_;
  ASSERT_NE(l, nullptr);
  auto material = [&](int face) -> const KX_Material& { return KX_Globals.MaterialTable[l->FaceDraws[face].Material]; };
  // Faces of the rooms in building order.
  enum { kFloorA, kWallA, kBumpyA, kPlainA, kSkyA, kStepA, kFloorB, kPatchB, kSpriteB };
  const KX_Material& floor = material(kFloorA);
  EXPECT_EQ(floor.Method, 112);
  EXPECT_EQ(floor.Texture, KX_FindTexture("floor.tga"));
  EXPECT_EQ(floor.StageTextures[0], l->LightmapTextures[0]);
  EXPECT_EQ(floor.TwoSided, 1);
  EXPECT_EQ(floor.Alpha, 255.0f);
  EXPECT_STREQ(floor.Name, ("rmt" + std::to_string(floor.Texture) + "l" + std::to_string(l->LightmapTextures[0])).c_str());
  // The same picture and lightmap share one material.
  EXPECT_EQ(l->FaceDraws[kStepA].Material, l->FaceDraws[kFloorA].Material);
  EXPECT_EQ(l->FaceDraws[kFloorA].Shader, KXBSP_NO_SHADER);

  const KX_Material& bumpy = material(kBumpyA);
  EXPECT_EQ(bumpy.Method, 249);
  EXPECT_EQ(bumpy.StageTextures[0], KX_FindTexture("bumpy_b.pcx"));
  EXPECT_EQ(bumpy.StageTextures[1], l->LightmapTextures[1]);
  EXPECT_EQ(std::vector<float>(bumpy.BumpMatrix, bumpy.BumpMatrix + 4), (std::vector<float>{0.25f, 0, 0, 0.25f}));
  EXPECT_EQ(bumpy.BumpScale, 1.0f);
  EXPECT_NE(KX_LightMethod[249], nullptr);

  const KX_Material& glow = material(kPatchB);
  EXPECT_EQ(glow.Method, 199);
  EXPECT_EQ(l->FaceDraws[kPatchB].Shader, l->TextureShaders[bspmake::kRoomsGlow]);
  EXPECT_EQ(glow.Texture, KX_FindTexture("glow_a.tga"));
  // One stage: its picture, then the lightmap (the sky has none: the picture again).
  const KX_Material& sky = material(kSkyA);
  EXPECT_EQ(sky.Method, 199);
  EXPECT_EQ(sky.Texture, KX_FindTexture("stars.jpg"));
  EXPECT_EQ(sky.StageTextures[0], sky.Texture);
  EXPECT_EQ(l->FaceDraws[kSpriteB].Batch, nullptr);
  EXPECT_EQ(l->FaceDraws[kSpriteB].Triangles, 0u);
}

TEST_F(BspFaceMesh, WithoutLightmapsAFaceHasNoneWhateverItsIndex) {
  ASSERT_NO_FATAL_FAILURE(Start());
  LevelBuilder l("nl");
  l.Texture("plain");
  // Lightmap 0 is named, but the level has none.
  const int32_t f = l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, 0, 0}, {64, 0, 0}, {64, 0, 64}, {0, 0, 64}}}, {0, 0, 0, 8, 8});
  AddRoom(l, {f});
  KXBSP_Level* level = LoadBuilt(l, {bspmake::Plain("plain.tga", 8, 8, 0xFF20C020)});
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->Faces[f].Lightmap, -1);
  const KX_Material& m = KX_Globals.MaterialTable[level->FaceDraws[f].Material];
  EXPECT_EQ(m.Method, 8);
  EXPECT_EQ(m.Texture, KX_FindTexture("plain.tga"));
  EXPECT_EQ(m.StageTextures[0], m.Texture);
  EXPECT_STREQ(m.Name, ("nlt" + std::to_string(m.Texture) + "l-1").c_str());
}

TEST_F(BspFaceMesh, PatchesThatCannotBeTessellatedGetNoMeshAndTheRestIsBuilt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  LevelBuilder l("pr");
  l.Texture("plain");
  // Nineteen points across: more than the grid holds.
  std::vector<Vec3> wide;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 19; ++c) wide.push_back({float(c) * 32, float(r) * 64, c % 2 ? 50.0f : 0.0f});
  // Every row's first and third points equal: no segment spans anything.
  std::vector<Vec3> folded;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) folded.push_back({c == 1 ? 32.0f : 0.0f, float(r) * 64, 0});
  const int32_t tooWide = l.Patch(0, 19, 3, wide);
  const int32_t degenerate = l.Patch(0, 3, 3, folded);
  const int32_t quad = l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, 0, 0}, {64, 0, 0}, {64, 0, 64}, {0, 0, 64}}});
  AddRoom(l, {tooWide, degenerate, quad});
  KXBSP_Level* level = LoadBuilt(l);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->FaceDraws[tooWide].Batch, nullptr);
  EXPECT_EQ(level->FaceDraws[tooWide].Triangles, 0u);
  EXPECT_EQ(level->FaceDraws[degenerate].Batch, nullptr);
  EXPECT_TRUE(HasFatalMessage("Bad mesh control points"));
  EXPECT_NE(level->FaceDraws[quad].Batch, nullptr);
  EXPECT_EQ(level->FaceDraws[quad].Triangles, 2u);
}

TEST_F(BspFaceMesh, TessellatedPointsStayInsideTheirControlPointsBox) {
  ASSERT_NO_FATAL_FAILURE(Start());
  KX_AllocTextures(64);
  ASSERT_TRUE(bspmake::WriteBuilding(std::filesystem::current_path()));
  level_ = KXBSP_Load(bspmake::kBuildingArchive);
  ASSERT_NE(level_, nullptr);
  int patches = 0;
  for (uint32_t f = 0; f < level_->NumFaces; ++f) {
    const KXBSP_Face& face = level_->Faces[f];
    if (face.Type != KXBSP_FACE_PATCH) continue;
    ++patches;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int32_t v = 0; v < face.NumVertices; ++v)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], level_->Vertices[face.FirstVertex + v].Position[k]);
        hi[k] = std::max(hi[k], level_->Vertices[face.FirstVertex + v].Position[k]);
      }
    const KXBSP_Batch* batch = level_->FaceDraws[f].Batch;
    ASSERT_NE(batch, nullptr);
    const BatchCopy copy = ReadBatch(batch, batch->NumVertices);
    for (const KXBSP_DeviceVertex& v : copy.vertices) {
      const float p[3] = {v.Position[0], v.Position[2], v.Position[1]};
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(p[k], lo[k] - 1e-3f);
        EXPECT_LE(p[k], hi[k] + 1e-3f);
      }
    }
  }
  EXPECT_GT(patches, 0);
}

using BspPatchSize = BspTest;

TEST_F(BspPatchSize, SizeFollowsTheFirstBentSegmentOfEachDirection) {
  // 3 x 3 control points: rows y = 0, 1, 2 (x 64 apart), bent in z.
  // A middle point raised by H strays H/2, H/8, H/32 from the curve's
  // midpoint after 0, 1, 2 halvings (400 = 20 squared is flat enough).
  auto grid = [](float rowBend, float columnBend) {
    std::vector<float> p;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        float z = 0;
        if (c == 1) z += rowBend;
        if (r == 1) z += columnBend;
        p.insert(p.end(), {float(c) * 64, float(r) * 64, z});
      }
    return p;
  };
  // Five points across, each second raised by 1,000: level 3.
  std::vector<float> wide;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) wide.insert(wide.end(), {float(c) * 64, float(r) * 64, c % 2 ? 1000.0f : 0.0f});
  // Every row's first and third points are equal: nothing spans the rows.
  std::vector<float> folded;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) folded.insert(folded.end(), {c == 1 ? 32.0f : 0.0f, float(r) * 64, 0});
  const struct {
    const char* what;
    std::vector<float> points;
    int32_t columns, w, h;  // 0 x 0: refused
  } cases[] = {
      {"flat", grid(0, 0), 3, 3, 3},
      {"a bend of 39 units", grid(39, 0), 3, 3, 3},
      {"a bend of 41 units halves once", grid(41, 0), 3, 5, 3},
      {"a bend of 600 units halves twice", grid(600, 0), 3, 9, 3},
      {"strongly bent rows", grid(1000, 0), 3, 17, 3},
      {"strongly bent columns", grid(0, 1000), 3, 3, 17},
      // ((5 - 1) / 2) x 2^4 + 1: the curve asks for 33; the mesh holds it to 17.
      {"five points across at level 3", wide, 5, 33, 3},
      {"a direction without a spanning segment", folded, 3, 0, 0},
  };
  for (const auto& c : cases) {
    kxtest::Fatals().clear();
    const int32_t size[2] = {c.columns, 3};
    int32_t w = -1, h = -1;
    const bool refused = c.w == 0;
    ASSERT_EQ(KXBSP_PatchSize(size, c.points.data(), &w, &h), refused ? 0 : 1) << c.what;
    EXPECT_EQ(w, refused ? -1 : c.w) << c.what;
    EXPECT_EQ(h, refused ? -1 : c.h) << c.what;
    EXPECT_EQ(HasFatalMessage("Bad mesh control points"), refused) << c.what;
  }
}

}  // namespace
