// Route planning on generated navigation meshes of about 10,000 and 100,000
// cells: how the backward A* search grows with the mesh.
//
// Meshes are grids of unit squares, two cells a square. "Open" is a plain
// field, planned corner to corner. "Maze" has walls across it every eighth
// column with a gap at alternate ends, so the route winds through most of the
// mesh and the search reaches nearly every cell.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "NaviMesh.h"

namespace {

struct Grid {
  int width = 0;
  int height = 0;
  bool maze = false;

  bool Blocked(int i, int j) const {
    if (!maze || i % 8 != 4) return false;
    bool gapAtTop = (i / 8) % 2 == 0;
    return gapAtTop ? j != height - 1 : j != 0;
  }
};

std::unique_ptr<NaviMesh> BuildGrid(const Grid& g) {
  auto mesh = std::make_unique<NaviMesh>();
  std::vector<int> base(size_t(g.width) * size_t(g.height), -1);
  auto at = [&](int i, int j) -> int {
    if (i < 0 || j < 0 || i >= g.width || j >= g.height) return -1;
    return base[size_t(j) * size_t(g.width) + size_t(i)];
  };
  int next = 0;
  for (int j = 0; j < g.height; ++j)
    for (int i = 0; i < g.width; ++i) {
      if (g.Blocked(i, j)) continue;
      base[size_t(j) * size_t(g.width) + size_t(i)] = next;
      next += 2;
      float x = float(i), z = float(j);
      NaviVector3 a{x, 0, z}, b{x, 0, z + 1}, c{x + 1, 0, z + 1}, d{x + 1, 0, z};
      mesh->AddCell(a, b, c);  // sides: west, north, diagonal
      mesh->AddCell(a, c, d);  // sides: diagonal, east, south
    }
  for (int j = 0; j < g.height; ++j)
    for (int i = 0; i < g.width; ++i) {
      int k = at(i, j);
      if (k < 0) continue;
      NaviCell* upper = mesh->CellAt(k);
      NaviCell* lower = mesh->CellAt(k + 1);
      int west = at(i - 1, j), north = at(i, j + 1), east = at(i + 1, j), south = at(i, j - 1);
      upper->SetNeighbourIndex(0, west < 0 ? -1 : west + 1);
      upper->SetNeighbourIndex(1, north < 0 ? -1 : north + 1);
      upper->SetNeighbourIndex(2, k + 1);
      lower->SetNeighbourIndex(0, k);
      lower->SetNeighbourIndex(1, east);
      lower->SetNeighbourIndex(2, south < 0 ? -1 : south);
    }
  return mesh;
}

// Roughly `cells` cells in a grid twice as tall as wide.
Grid GridFor(int64_t cells, bool maze) {
  Grid g;
  g.height = int(std::lround(std::sqrt(double(cells))));
  g.width = int(cells / (2 * g.height));
  g.maze = maze;
  return g;
}

NaviMesh& CachedMesh(int64_t cells, bool maze) {
  static std::map<std::pair<int64_t, bool>, std::unique_ptr<NaviMesh>> meshes;
  auto& slot = meshes[{cells, maze}];
  if (!slot) slot = BuildGrid(GridFor(cells, maze));
  return *slot;
}

void PlanCornerToCorner(benchmark::State& state, bool maze) {
  Grid g = GridFor(state.range(0), maze);
  NaviMesh& mesh = CachedMesh(state.range(0), maze);
  NaviVector3 s{0.7f, 0.0f, 0.2f};
  NaviVector3 e{float(g.width) - 0.3f, 0.0f, float(g.height) - 0.8f};
  NaviCell* start = mesh.FindCell(s);
  NaviCell* end = mesh.FindCell(e);
  NaviRoute route;
  size_t waypoints = 0;
  for (auto _ : state) {
    bool found = mesh.FindPath(route, start, s, end, e);
    benchmark::DoNotOptimize(found);
    waypoints = route.Waypoints().size();
    if (!found) state.SkipWithError("no route");
  }
  state.SetComplexityN(int64_t(mesh.CellCount()));
  state.counters["cells"] = double(mesh.CellCount());
  state.counters["waypoints"] = double(waypoints);
}

void BM_FindPathOpen(benchmark::State& state) { PlanCornerToCorner(state, false); }
void BM_FindPathMaze(benchmark::State& state) { PlanCornerToCorner(state, true); }

// Locating a point scans every cell: the cost of placing a walker.
void BM_FindCell(benchmark::State& state) {
  Grid g = GridFor(state.range(0), false);
  NaviMesh& mesh = CachedMesh(state.range(0), false);
  NaviVector3 p{float(g.width) * 0.5f + 0.3f, 0.0f, float(g.height) * 0.5f + 0.6f};
  for (auto _ : state) benchmark::DoNotOptimize(mesh.FindCell(p));
  state.SetComplexityN(int64_t(mesh.CellCount()));
}

}  // namespace

BENCHMARK(BM_FindPathOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FindPathMaze)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FindCell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
