// How much does the octree save an ellipsoid's move? One move is
// KXOCT_ClearColliders, KXOCT_AddEntityToColliders and KXOCT_TraceCheck on a
// noisy heightfield mesh; the fair peer is the textbook exact swept-sphere
// test (plane, inside test, then vertex and edge quadratics) over every
// triangle of the same mesh, already in ellipse space, on the same moves.
// Printed: moves per second ours / peer at about 100,000 triangles (the aim
// is 20 or more), and how the time per move grows when the field grows by
// area at equal density from 25,000 to 400,000 triangles (ours should at
// most double, the peer's grows with the triangle count, 16 times). The
// field keeps its hills' shape as it grows, so the octree over a larger
// field is the smaller one's with more levels; a move is one frame's step.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KXOCT_CollideMath.h"
#include "KXOCT_Octree.h"
#include "KXOCT_OctreeInternal.h"
#include "KX_Entity.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"

namespace {

constexpr float kCell = 1.0f;            // grid spacing of the field
constexpr float kBump = 0.6f;            // noise amplitude of the heights
constexpr float kHillShare = 0.05f;      // hill height per unit of the field's side
constexpr int32_t kMaxFacesPerLeaf = 16;
constexpr float kMinNodeSize = 0.1f;
constexpr int kMoves = 256;              // a fixed set of moves, cycled
constexpr float kStep = 0.4f;            // a frame's walk: this far sideways, twice as far down
const Vector kRadii(0.4f, 0.9f, 0.4f);

// Hills of the same shape whatever the field's size (two across, slopes
// alike), with noise on every vertex.
float Height(float x, float z, float extent, std::mt19937& rng) {
  std::uniform_real_distribution<float> noise(-kBump, kBump);
  const float w = 2 * 3.14159265f * 2 / extent;
  return kHillShare * extent * std::sin(x * w) * std::cos(z * w * 0.7f) + noise(rng);
}

// A field of n x n cells, two triangles each, as one entity with collision
// data, the same triangles in ellipse space for the peer, and one frame's
// moves of a walker just above the ground, down and sideways into it.
struct Field {
  int n;
  KX_Object* object = nullptr;
  KX_Entity* entity = nullptr;
  std::vector<Vector> peerTriangles;  // three corners per triangle, ellipse space
  std::vector<Vector> starts, moves;

  explicit Field(int cells) : n(cells) {
    KX_InitializeMath();
    std::mt19937 rng(1234);
    const int side = n + 1;
    std::vector<float> heights((size_t)side * side);
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) heights[(size_t)z * side + x] = Height(x * kCell, z * kCell, n * kCell, rng);

    object = KX_AllocObject();
    object->NumSegments = 1;
    object->Segments = (KX_Segment*)KX_malloc(sizeof(KX_Segment));
    KX_Segment& s = object->Segments[0];
    s.NumVertices = side * side;
    s.NumFaces = 2 * n * n;
    s.Vertices = (KX_Vertex*)KX_malloc(sizeof(KX_Vertex) * s.NumVertices);
    s.Faces = (KX_Face*)KX_malloc(sizeof(KX_Face) * s.NumFaces);
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) {
        float* p = s.Vertices[z * side + x].Position;
        p[0] = x * kCell;
        p[1] = heights[(size_t)z * side + x];
        p[2] = z * kCell;
      }
    int f = 0;
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const int a = z * side + x, b = a + 1, c = a + side, d = c + 1;
        const int tris[2][3] = {{a, c, d}, {a, d, b}};
        for (const auto& tri : tris) {
          for (int k = 0; k < 3; ++k) s.Faces[f].CornerIndex[k] = tri[k];
          for (int k = 0; k < 3; ++k) peerTriangles.push_back(Vector(s.Vertices[tri[k]].Position).Scale(kRadii.Reciprocal(1)));
          ++f;
        }
      }
    KXOCT_CreateCollisionData(object, kMaxFacesPerLeaf, kMinNodeSize);
    entity = KX_CreateEntity(object, "field");
    KX_MatrixIdentity(entity->World);

    std::uniform_real_distribution<float> where(2, n * kCell - 2), turn(0, 6.2832f);
    for (int i = 0; i < kMoves; ++i) {
      const float x = where(rng), z = where(rng), a = turn(rng);
      const int cx = (int)(x / kCell), cz = (int)(z / kCell);
      starts.push_back({x, heights[(size_t)cz * side + cx] + kRadii.y + kBump + 0.2f, z});
      moves.push_back({std::cos(a) * kStep, -2 * kStep, std::sin(a) * kStep});
    }
    KXOCT_SetCollisionEllipse(kRadii.x, kRadii.y, kRadii.z);
  }
  ~Field() {
    KX_FreeEntity(entity);
    KX_FreeObject(object);
  }
};

Field& FieldOf(int cells) {
  static std::map<int, std::unique_ptr<Field>> fields;
  auto& f = fields[cells];
  if (!f) f = std::make_unique<Field>(cells);
  return *f;
}

// Smallest root of a t^2 + b t + c in [0, limit], if any.
bool LowestRoot(float a, float b, float c, float limit, float* root) {
  const float disc = b * b - 4 * a * c;
  if (disc < 0 || a == 0) return false;
  const float s = std::sqrt(disc);
  float r1 = (-b - s) / (2 * a), r2 = (-b + s) / (2 * a);
  if (r1 > r2) std::swap(r1, r2);
  if (r1 > 0 && r1 < limit) {
    *root = r1;
    return true;
  }
  if (r2 > 0 && r2 < limit) {
    *root = r2;
    return true;
  }
  return false;
}

// The textbook swept unit sphere against one front-facing triangle: the
// fraction t in [0, *t) of the move at which it first touches, if earlier.
void SweepTriangle(const Vector& o, const Vector& v, const Vector& p1, const Vector& p2,
                   const Vector& p3, float* t) {
  const Vector n = (p2 - p1).Cross(p3 - p1).Unit();
  if (n.Dot(v) >= 0) return;
  const float dist = n.Dot(o - p1);
  const float nv = n.Dot(v);
  float t0 = (1 - dist) / nv, t1 = (-1 - dist) / nv;
  if (t0 > t1) std::swap(t0, t1);
  if (t0 > 1 || t1 < 0) return;
  t0 = std::fmax(t0, 0.0f);
  // Inside the face at first touch of the plane.
  const Vector q = o - n + v * t0;
  const Vector e0 = p2 - p1, e1 = p3 - p2, e2 = p1 - p3;
  if (n.Dot(e0.Cross(q - p1)) >= 0 && n.Dot(e1.Cross(q - p2)) >= 0 && n.Dot(e2.Cross(q - p3)) >= 0) {
    if (t0 < *t) *t = t0;
    return;
  }
  const float vv = v.Dot(v);
  float root;
  for (const Vector& p : {p1, p2, p3})
    if (LowestRoot(vv, 2 * v.Dot(o - p), (p - o).Dot(p - o) - 1, *t, &root)) *t = root;
  const Vector* ends[3][2] = {{&p1, &p2}, {&p2, &p3}, {&p3, &p1}};
  for (auto& e : ends) {
    const Vector edge = *e[1] - *e[0], base = *e[0] - o;
    const float ee = edge.Dot(edge), ev = edge.Dot(v), eb = edge.Dot(base);
    const float a = ee * -vv + ev * ev;
    const float b = ee * 2 * v.Dot(base) - 2 * ev * eb;
    const float c = ee * (1 - base.Dot(base)) + eb * eb;
    if (LowestRoot(a, b, c, *t, &root)) {
      const float f = (ev * root - eb) / ee;
      if (f >= 0 && f <= 1) *t = root;
    }
  }
}

void BM_MovePeer(benchmark::State& state) {
  Field& field = FieldOf((int)state.range(0));
  const Vector inverse = kRadii.Reciprocal(1);
  int i = 0, hits = 0;
  for (auto _ : state) {
    const Vector o = field.starts[i].Scale(inverse), v = field.moves[i].Scale(inverse);
    float t = 1;
    const auto& tri = field.peerTriangles;
    for (size_t k = 0; k < tri.size(); k += 3) SweepTriangle(o, v, tri[k], tri[k + 1], tri[k + 2], &t);
    hits += t < 1;
    benchmark::DoNotOptimize(t);
    i = (i + 1) % kMoves;
  }
  state.counters["hit share"] = (double)hits / (double)state.iterations();
  state.SetItemsProcessed(state.iterations());
}

void BM_MoveOurs(benchmark::State& state) {
  Field& field = FieldOf((int)state.range(0));
  int i = 0, hits = 0;
  size_t gathered = 0, leaves = 0;
  for (auto _ : state) {
    float position[3], move[3], normal[3];
    field.starts[i].CopyTo(position);
    field.moves[i].CopyTo(move);
    KXOCT_ClearColliders();
    KXOCT_AddEntityToColliders(field.entity, position, move);
    hits += KXOCT_TraceCheck(position, move, normal);
    gathered += GetColliderList().size();
    leaves += KXOCT_Globals.NumLeaves;
    benchmark::DoNotOptimize(position);
    i = (i + 1) % kMoves;
  }
  state.counters["hit share"] = (double)hits / (double)state.iterations();
  state.counters["colliders"] = (double)gathered / (double)state.iterations();
  state.counters["leaves"] = (double)leaves / (double)state.iterations();
  state.SetItemsProcessed(state.iterations());
}

// Cells per side: 2 x 112^2 = 25,088 triangles, 2 x 224^2 = 100,352,
// 2 x 448^2 = 401,408.
BENCHMARK(BM_MovePeer)->Arg(112)->Arg(224)->Arg(448)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOurs)->Arg(112)->Arg(224)->Arg(448)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto rate = [&](const char* name, int cells) {
    return reporter.rates[std::string(name) + "/" + std::to_string(cells)];
  };
  const double peer = rate("BM_MovePeer", 224), ours = rate("BM_MoveOurs", 224);
  if (peer > 0 && ours > 0) std::printf("ratio ours / peer (moves per second, 100k triangles): %.1f\n", ours / peer);
  for (const char* name : {"BM_MoveOurs", "BM_MovePeer"}) {
    const double small = rate(name, 112), large = rate(name, 448);
    if (small > 0 && large > 0)
      std::printf("%s: time per move at 400k / at 25k triangles: %.2f\n", name, small / large);
  }
  benchmark::Shutdown();
  return 0;
}
