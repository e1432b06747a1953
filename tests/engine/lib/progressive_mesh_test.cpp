// Progressive meshes: the collapse order, the reordering by rank and the
// mapping of vertices into a level of detail.
#include <cmath>
#include <random>

#include "KX_ProgressiveMesh.h"
#include "KX_ProgressiveMeshInternal.h"
#include "engine_blocks.h"
#include "scene_fixture.h"

namespace {

struct Order {
  std::vector<int32_t> map, rank;
};

Order Compute(const std::vector<float>& xyz, const std::vector<KX_PMeshTriangle>& tris,
              const std::vector<int32_t>* ranges = nullptr) {
  Order o;
  o.map.assign(xyz.size() / 3, -1);
  o.rank.assign(xyz.size() / 3, -1);
  KX_ComputeProgressiveOrder(xyz, ranges ? ranges->data() : nullptr, tris, o.map.data(), o.rank.data());
  return o;
}

// A grid of w x h quads with a little height noise, as two triangles each.
SegmentShape Grid(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  SegmentShape s;
  for (int z = 0; z <= h; ++z)
    for (int x = 0; x <= w; ++x) s.vertices.push_back({float(x), noise(rng), float(z)});
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      const int a = z * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      s.faces.push_back({a, c, d});
      s.faces.push_back({a, d, b});
    }
  return s;
}

// A mesh whose connectivity the file gives: n vertices at pseudo-random
// places (some at NaN, so their costs are NaN too, when asked), and
// triangles over pseudo-random corners, a few with a corner repeated. The
// numbers come from a generator of our own, so every library makes them.
struct FileMesh {
  std::vector<float> xyz;
  std::vector<KX_PMeshTriangle> tris;
  std::vector<int32_t> ranges;
};
FileMesh RandomMesh(int32_t n, int32_t triangles, uint32_t seed, bool nans, int32_t rangeCount) {
  uint32_t state = seed;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  FileMesh m;
  for (int32_t i = 0; i < n * 3; ++i) m.xyz.push_back(float(next() >> 8) / float(1 << 24) * 10.0f);
  if (nans)
    for (int32_t i = 5; i < n; i += 37) m.xyz[size_t(i) * 3 + 1] = std::nanf("");
  for (int32_t t = 0; t < triangles; ++t) {
    KX_PMeshTriangle tri;
    for (int32_t& c : tri.Corner) c = int32_t(next() >> 8) % n;
    if (t % 29 == 0) tri.Corner[2] = tri.Corner[0];
    m.tris.push_back(tri);
  }
  for (int32_t i = 0; i < n && rangeCount > 1; ++i) m.ranges.push_back(int32_t(next() >> 8) % rangeCount);
  return m;
}

// FNV-1a over the map, then the rank.
uint64_t Fingerprint(const Order& o) {
  uint64_t h = 1469598103934665603ull;
  for (const auto* list : {&o.map, &o.rank})
    for (int32_t v : *list)
      for (int b = 0; b < 4; ++b) h = (h ^ ((uint32_t(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
  return h;
}

}  // namespace

class ProgressiveMeshTest : public SceneTest {};

// The collapse order is a stored result (KXO files keep it): fixed meshes of
// every kind keep theirs exactly, ties and NaN costs included.
TEST_F(ProgressiveMeshTest, FixedMeshesKeepTheirCollapseOrder) {
  const SegmentShape grid = Grid(12, 9, 7);
  FileMesh gridMesh;
  for (const auto& v : grid.vertices) gridMesh.xyz.insert(gridMesh.xyz.end(), {v[0], v[1], v[2]});
  for (const auto& f : grid.faces) gridMesh.tris.push_back({{f[0], f[1], f[2]}});
  FileMesh flat = RandomMesh(60, 0, 9, false, 0);
  for (size_t i = 1; i < flat.xyz.size(); i += 3) flat.xyz[i] = 0;  // a plane of equal costs
  for (int32_t a = 0; a + 11 < 60; a += 3) flat.tris.push_back({{a, a + 1, a + 11}});
  const struct {
    const char* what;
    FileMesh mesh;
    uint64_t fingerprint;
  } cases[] = {
      {"noisy grid", gridMesh, 17455304598976506007u},
      {"random connectivity", RandomMesh(300, 700, 3, false, 0), 2366425107841654859u},
      {"random with NaN corners", RandomMesh(200, 500, 5, true, 0), 1770144730570537449u},
      {"random over three ranges", RandomMesh(250, 600, 11, false, 3), 3575594298707146763u},
      {"a plane of ties", flat, 9416258879434338863u},
  };
  for (const auto& c : cases) {
    const Order o = Compute(c.mesh.xyz, c.mesh.tris, c.mesh.ranges.empty() ? nullptr : &c.mesh.ranges);
    EXPECT_EQ(Fingerprint(o), c.fingerprint) << c.what;
  }
}

TEST_F(ProgressiveMeshTest, OneTriangleCollapsesTwiceToARankZeroSurvivor) {
  const Order o = Compute({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{{0, 1, 2}}});
  std::vector<int32_t> sorted = o.rank;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2}));
  // Every removed vertex collapses into a vertex still present after it.
  for (int i = 0; i < 3; ++i) {
    if (o.rank[i] > 0) {
      EXPECT_LT(o.rank[o.map[i]], o.rank[i]) << i;
    }
  }
  const int survivor = int(std::find(o.rank.begin(), o.rank.end(), 0) - o.rank.begin());
  EXPECT_EQ(o.map[survivor], 0);
}

TEST_F(ProgressiveMeshTest, AVertexOfNoFaceGoesFirstWithMapZero) {
  const Order o = Compute({0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9}, {{{0, 1, 2}}});
  EXPECT_EQ(o.rank[3], 3);
  EXPECT_EQ(o.map[3], 0);
}

TEST_F(ProgressiveMeshTest, CollapsesStayInsideTheirRangeWhileAnythingElseRemains) {
  // Two triangles sharing an edge, tagged as two device ranges: the shared
  // corners belong to range 0, so vertex 3 (range 1) can only cross ranges.
  const std::vector<int32_t> ranges = {0, 0, 0, 1};
  const Order o = Compute({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{{0, 1, 2}}, {{1, 3, 2}}}, &ranges);
  // Its collapse costs 1e7, so it goes only once every cheaper vertex is gone.
  EXPECT_LE(o.rank[3], 1);
}

// Vertex 0 in the middle of a flat pinwheel of eight: each corner of the
// ring lies beyond the far edge of a face it is not on, so moving the centre
// onto any of them would fold that face over, and all its collapses cost
// 1e7 though its quadric error is 0. Small, the ring's own collapses cost
// less (about 8 and 10) and one of them goes first; a hundred times larger
// they cost more (about 8e8 and 1e9), and the centre goes first, onto its
// first neighbour (equal costs keep the earlier one).
TEST_F(ProgressiveMeshTest, ACollapseThatFoldsAFaceCostsTenMillion) {
  const float ring[8][2] = {{3, 0}, {0.3f, 1}, {0, 3}, {-1, 0.3f}, {-3, 0}, {-0.3f, -1}, {0, -3}, {1, -0.3f}};
  std::vector<KX_PMeshTriangle> fan;
  for (int32_t i = 0; i < 8; ++i) fan.push_back({{0, 1 + i, 1 + (i + 1) % 8}});
  for (const float scale : {1.0f, 100.0f}) {
    SCOPED_TRACE(scale);
    std::vector<float> xyz = {0, 0, 0};
    for (const auto& p : ring) xyz.insert(xyz.end(), {p[0] * scale, 0, p[1] * scale});
    const Order o = Compute(xyz, fan);
    if (scale == 1.0f) {
      EXPECT_LT(o.rank[0], 8);
    } else {
      EXPECT_EQ(o.rank[0], 8);
      EXPECT_EQ(o.map[0], 1);
    }
  }
}

TEST_F(ProgressiveMeshTest, TrianglesWithCornersOutsideTheVerticesAreLeftOut) {
  const Order o = Compute({0, 0, 0, 1, 0, 0}, {{{0, 1, 7}}, {{-1, 0, 1}}});
  // No face remains: both vertices are lonely and go in index order from the last.
  EXPECT_EQ(o.rank[1], 1);
  EXPECT_EQ(o.rank[0], 0);
}

TEST_F(ProgressiveMeshTest, ReorderingKeepsTheGeometryAndClosesEveryPrefix) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    KX_Object* object = BuildObject({Grid(5, 4, seed)});
    KX_Segment& seg = object->Segments[0];
    std::vector<std::array<float, 9>> before;
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      std::array<float, 9> p{};
      for (int c = 0; c < 3; ++c) std::memcpy(&p[c * 3], seg.Faces[f].Corners[c]->Position, 12);
      before.push_back(p);
    }
    KX_CalculateProgressiveMapping(object);
    ASSERT_NE(seg.CollapseMap, nullptr);
    EXPECT_EQ(seg.Reordered, 1);
    const int32_t n = seg.NumVertices;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(seg.VertexRank[i], i);
      EXPECT_EQ(seg.Vertices[i].Transformed, &seg.Transformed[i]);
      if (i > 0) {
        EXPECT_LT(seg.CollapseMap[i], i) << "seed " << seed << " vertex " << i;
      }
    }
    for (int32_t f = 0; f < seg.NumFaces; ++f)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(seg.Faces[f].Corners[c], &seg.Vertices[seg.Faces[f].CornerIndex[c]]);
        EXPECT_EQ(0, std::memcmp(seg.Faces[f].Corners[c]->Position, &before[f][c * 3], 12));
      }
    for (int32_t k = 1; k <= n; ++k)
      for (int32_t i = 0; i < n; ++i)
        EXPECT_LT(KX_MapVertexIntoLevel(seg.CollapseMap, seg.VertexRank, n, i, k, 1), k);
    KX_FreeObject(object);
  }
}

TEST_F(ProgressiveMeshTest, MappingIntoALevel) {
  // Not reordered: vertex 2 (rank 2) -> 0 (rank 1) -> 1 (rank 0).
  const int32_t map[3] = {1, 0, 0}, rank[3] = {1, 0, 2};
  struct Case {
    int32_t i, k, reordered, expected;
  } cases[] = {
      {2, 3, 0, 2},  // the whole mesh keeps every vertex
      {2, 2, 0, 0},  // one step down the map
      {2, 1, 0, 1},  // two steps
      {2, 0, 0, 0},  // below one vertex everything is vertex 0
      {2, 1, 1, 0},  // reordered: the index itself is the rank
      {1, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KX_MapVertexIntoLevel(map, rank, 3, c.i, c.k, c.reordered), c.expected)
        << c.i << " at " << c.k << (c.reordered ? " reordered" : "");
  // A map that loops or points outside ends the walk instead of running on.
  const int32_t loop[2] = {1, 0}, loopRank[2] = {1, 1};
  EXPECT_GE(KX_MapVertexIntoLevel(loop, loopRank, 2, 0, 1, 0), 0);
  const int32_t outside[2] = {5, 0};
  EXPECT_EQ(KX_MapVertexIntoLevel(outside, loopRank, 2, 0, 1, 0), 5);
}

TEST_F(ProgressiveMeshTest, RecomputingReplacesTheEarlierMapping) {
  kxtest::EngineBlocks blocks;
  KX_Object* object = BuildObject({Grid(2, 2, 7), {}});
  KX_CalculateProgressiveMapping(object);
  const int32_t once = blocks.Added();
  KX_CalculateProgressiveMapping(object);
  EXPECT_EQ(blocks.Added(), once) << "the first arrays are freed";
  EXPECT_NE(object->Segments[0].CollapseMap, nullptr);
  EXPECT_EQ(object->Segments[1].CollapseMap, nullptr);  // no vertices, no mapping
  KX_FreeObject(object);
  EXPECT_EQ(blocks.Added(), 0);
}
