// How much does the octree save an ellipsoid's move? One move is
// KXOCT_ClearColliders, KXOCT_AddEntityToColliders and KXOCT_TraceCheck on a
// noisy heightfield mesh; the fair peer is the textbook exact swept-sphere
// test (plane, inside test, then vertex and edge quadratics) over every
// triangle of the same mesh, already in ellipse space, on the same moves.
// Printed: moves per second ours / peer at 25,000, 100,000 and 400,000
// triangles (the aim at 100,000 is 20 or more), and how the time per move
// grows when the field grows by area at equal density from 25,000 to
// 400,000 triangles (ours should at most double, the peer's grows with the
// triangle count, 16 times). The field keeps its hills' shape as it grows,
// so the octree over a larger field is the smaller one's with more levels;
// a move is one frame's step. Every figure comes from alternating rounds
// (paired_rounds.h); the fields are made before anything is timed.
#include <benchmark/benchmark.h>

#include "paired_rounds.h"

#include <algorithm>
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
#include "short_round.h"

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

// One move of the peer's; true when it hit something.
bool PeerMove(const Field& field, int i) {
  const Vector inverse = kRadii.Reciprocal(1);
  const Vector o = field.starts[i].Scale(inverse), v = field.moves[i].Scale(inverse);
  float t = 1;
  const auto& tri = field.peerTriangles;
  for (size_t k = 0; k < tri.size(); k += 3) SweepTriangle(o, v, tri[k], tri[k + 1], tri[k + 2], &t);
  benchmark::DoNotOptimize(t);
  return t < 1;
}

// One move of ours; true when it hit something.
bool OurMove(const Field& field, int i) {
  float position[3], move[3], normal[3];
  field.starts[i].CopyTo(position);
  field.moves[i].CopyTo(move);
  KXOCT_ClearColliders();
  KXOCT_AddEntityToColliders(field.entity, position, move);
  const bool hit = KXOCT_TraceCheck(position, move, normal) != 0;
  benchmark::DoNotOptimize(position);
  return hit;
}

// count moves of the fixed set, going on from where the side's last round
// stopped; gives the hits.
template <class MoveFn>
int Moves(const Field& field, int count, int& next, MoveFn move) {
  int hits = 0;
  for (int k = 0; k < count; ++k) {
    hits += move(field, next);
    next = (next + 1) % kMoves;
  }
  return hits;
}

// The peer's rounds are fewer moves than ours (a peer move costs as much as
// hundreds of ours); the ratio compares the time of one move.
int PeerMovesARound(int cells) { return std::max(8, 8 * 224 * 224 / (cells * cells)); }
constexpr int kOurMovesARound = kMoves;

std::string Triangles(int cells) { return std::to_string(2 * cells * cells) + " triangles"; }

// Argument: cells per side.
void BM_Move(benchmark::State& state) {
  const int cells = int(state.range(0));
  Field& field = FieldOf(cells);
  const int peerMoves = PeerMovesARound(cells);
  int oursNext = 0, peerNext = 0, oursHits = 0, peerHits = 0;
  size_t oursCount = 0, peerCount = 0;
  paired::RunUnitRounds(
      state, "moves a second at " + Triangles(cells), paired::Direction::PeerOverOurs,
      paired::Units{double(kOurMovesARound), double(peerMoves)},
      [&] {
        oursHits += Moves(field, kOurMovesARound, oursNext, OurMove);
        oursCount += kOurMovesARound;
      },
      [&] {
        peerHits += Moves(field, peerMoves, peerNext, PeerMove);
        peerCount += size_t(peerMoves);
      });
  state.counters["hit share ours"] = double(oursHits) / double(std::max<size_t>(oursCount, 1));
  state.counters["hit share peer"] = double(peerHits) / double(std::max<size_t>(peerCount, 1));
  state.counters["colliders"] = double(GetColliderList().size());
}
BENCHMARK(BM_Move)->ArgName("cells")->Arg(112)->Arg(224)->Arg(448)->Iterations(kxbench::Rounds(15))->Unit(benchmark::kMillisecond);

// How the time per move grows from 25,000 to 400,000 triangles, each side
// against itself: the large field's rounds alternate with the small one's.
// Argument: 0 ours, 1 the peer.
void BM_Growth(benchmark::State& state) {
  const bool peer = state.range(0) != 0;
  Field& small = FieldOf(112);
  Field& large = FieldOf(448);
  const int smallMoves = peer ? PeerMovesARound(112) : kOurMovesARound;
  const int largeMoves = peer ? PeerMovesARound(448) : kOurMovesARound;
  int largeNext = 0, smallNext = 0;
  paired::RunUnitRounds(
      state, std::string(peer ? "peer" : "ours") + ", time per move at 401,408 triangles over at 25,088",
      paired::Direction::OursOverPeer, paired::Units{double(largeMoves), double(smallMoves)},
      [&] { Moves(large, largeMoves, largeNext, peer ? PeerMove : OurMove); },
      [&] { Moves(small, smallMoves, smallNext, peer ? PeerMove : OurMove); });
}
BENCHMARK(BM_Growth)->ArgName("peer")->Arg(0)->Arg(1)->Iterations(kxbench::Rounds(15))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
