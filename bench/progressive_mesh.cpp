// The collapse order of progressive meshes on meshes of the same size: a
// regular grid, and triangles over random corners as a broken or hostile
// file could give them. The grid is the peer: what the ratio shows is how
// much the connectivity a file brings costs beyond an ordinary mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "KX_ProgressiveMeshInternal.h"
#include "ratio_reporter.h"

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

void Order(benchmark::State& state, const Mesh& m) {
  const size_t n = m.xyz.size() / 3;
  std::vector<int32_t> map(n), rank(n);
  for (auto _ : state) {
    KX_ComputeProgressiveOrder(m.xyz, nullptr, m.tris, map.data(), rank.data());
    benchmark::DoNotOptimize(map.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.SetComplexityN(int64_t(n));
}

void BM_GridOrder(benchmark::State& state) { Order(state, Grid(int(state.range(0)))); }
void BM_RandomOrder(benchmark::State& state) { Order(state, Random(int(state.range(0)))); }

}  // namespace

BENCHMARK(BM_GridOrder)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RandomOrder)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"2000", "8000"}) {
    const double grid = reporter.bestRates["BM_GridOrder/" + std::string(size)];
    const double random = reporter.bestRates["BM_RandomOrder/" + std::string(size)];
    if (grid > 0 && random > 0)
      std::printf("random connectivity / grid, %s vertices: %.1f times the time\n", size, grid / random);
  }
  benchmark::Shutdown();
  return 0;
}
