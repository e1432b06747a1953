// The collapse order of progressive meshes on meshes of the same size: a
// regular grid, and triangles over random corners as a broken or hostile
// file could give them. The grid is the peer: what the ratio shows is how
// much the connectivity a file brings costs beyond an ordinary mesh. The
// two run in alternating rounds of one order each (paired_rounds.h); the
// ratio is the random mesh's time over the grid's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KX_ProgressiveMeshInternal.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

struct Mesh {
  std::vector<float> xyz;
  std::vector<KX_PMeshTriangle> tris;
};

uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }
float Unit(uint32_t& state) { return float(Next(state) >> 8) / float(1 << 24); }

// About n vertices: a square grid with a little height noise, two triangles a cell.
Mesh Grid(int n) {
  Mesh m;
  uint32_t state = 7;
  int w = 1;
  while ((w + 1) * (w + 1) < n) ++w;
  for (int z = 0; z <= w; ++z)
    for (int x = 0; x <= w; ++x) m.xyz.insert(m.xyz.end(), {float(x), Unit(state) * 0.4f, float(z)});
  for (int z = 0; z < w; ++z)
    for (int x = 0; x < w; ++x) {
      const int a = z * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      m.tris.push_back({{a, c, d}});
      m.tris.push_back({{a, d, b}});
    }
  return m;
}

// As many vertices and triangles as the grid, the corners drawn at random.
Mesh Random(int n) {
  const Mesh grid = Grid(n);
  Mesh m;
  uint32_t state = 11;
  const int vertices = int(grid.xyz.size() / 3);
  for (size_t i = 0; i < grid.xyz.size(); ++i) m.xyz.push_back(Unit(state) * 10.0f);
  for (size_t t = 0; t < grid.tris.size(); ++t) {
    KX_PMeshTriangle tri;
    for (int32_t& c : tri.Corner) c = int32_t(Next(state) >> 8) % vertices;
    m.tris.push_back(tri);
  }
  return m;
}

void Order(const Mesh& m, std::vector<int32_t>& map, std::vector<int32_t>& rank) {
  KX_ComputeProgressiveOrder(m.xyz, nullptr, m.tris, map.data(), rank.data());
  benchmark::DoNotOptimize(map.data());
}

void BM_RandomOverGrid(benchmark::State& state) {
  const int n = int(state.range(0));
  const Mesh grid = Grid(n), random = Random(n);
  std::vector<int32_t> map(grid.xyz.size() / 3), rank(grid.xyz.size() / 3);
  paired::RunRounds(
      state, "collapse order, random connectivity / grid, " + std::to_string(n) + " vertices, time",
      paired::Direction::OursOverPeer, [&] { Order(random, map, rank); }, [&] { Order(grid, map, rank); });
}

}  // namespace

BENCHMARK(BM_RandomOverGrid)->Arg(2000)->Arg(8000)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return paired::Main(argc, argv); }
