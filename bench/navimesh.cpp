// Route planning on generated navigation meshes of 10,000 to 400,000 cells:
// is the mesh's backward A* search close to a textbook A* on the same graph?
// The peer is that textbook search over plain arrays (three neighbour
// indices, three side spans and a centre per cell) with an indexed binary
// heap: the same costs (the span between the side a cell was entered by and
// the side it is left by), the same estimate, the same heap discipline, so
// it must find the same way-points, which is checked before timing. The
// ratio is our time over the peer's (1.0 = as fast).
//
// Meshes are grids of unit squares, two cells a square. "Open" is a plain
// field, planned corner to corner. "Maze" has walls across it every eighth
// column with a gap at alternate ends, so the route winds through most of the
// mesh and the search reaches nearly every cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NaviMesh.h"
#include "paired_rounds.h"
#include "short_round.h"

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

// --- the peer ----------------------------------------------------------------

// The graph as plain arrays, copied from the mesh: per cell three neighbour
// indices (-1 for none), three side spans, the centre, the side midpoints and
// the plane for a way-point's height.
struct Graph {
  std::vector<int32_t> links;  // 3 a cell
  std::vector<float> spans;    // 3 a cell
  std::vector<NaviVector3> centres;
  std::vector<NaviVector3> midpoints;  // 3 a cell
  std::vector<NaviPlane> planes;

  explicit Graph(const NaviMesh& mesh) {
    const int n = int(mesh.CellCount());
    for (int i = 0; i < n; ++i) {
      const NaviCell& c = *mesh.CellAt(i);
      for (int s = 0; s < 3; ++s) {
        const int link = c.NeighbourIndex(s);
        links.push_back(link >= 0 && link < n ? link : -1);
        spans.push_back(c.SideSpan(s));
        midpoints.push_back(c.SideMidpoint(s));
      }
      centres.push_back(c.Centre());
      planes.push_back(c.Plane());
    }
  }
};

// A textbook A* with an indexed binary heap, run backward from the end cell
// to the start cell, as the mesh's search runs.
class PeerSearch {
 public:
  explicit PeerSearch(const Graph& g)
      : g_(g), stamp_(g.centres.size(), 0), cost_(g.centres.size()), estimate_(g.centres.size()),
        side_(g.centres.size()), closed_(g.centres.size()), where_(g.centres.size()) {}

  // The way-points from start to end (start and end points included); empty
  // when no route joins them.
  std::vector<NaviVector3> Route(int start, const NaviVector3& s, int end, const NaviVector3& e) {
    ++search_;
    heap_.clear();
    Reach(end, 0.0f, 0, s, false);
    bool found = false;
    while (!heap_.empty()) {
      const int c = PopMin();
      if (c == start) {
        found = true;
        break;
      }
      closed_[size_t(c)] = 1;
      for (int i = 0; i < 3; ++i) {
        const int n = g_.links[size_t(c) * 3 + size_t(i)];
        if (n < 0) continue;
        // Entered across the side of n that links back to c.
        int back = -1;
        for (int k = 0; k < 3; ++k)
          if (g_.links[size_t(n) * 3 + size_t(k)] == c) {
            back = k;
            break;
          }
        if (back < 0) continue;
        const float g = cost_[size_t(c)] + g_.spans[size_t(c) * 3 + size_t(std::abs(i - side_[size_t(c)]))];
        Reach(n, g, back, s, true);
      }
    }
    std::vector<NaviVector3> route;
    if (!found) return route;
    route.push_back(s);
    for (int x = start; x >= 0 && x != end;) {
      const int w = side_[size_t(x)];
      NaviVector3 p = g_.midpoints[size_t(x) * 3 + size_t(w)];
      p.y = g_.planes[size_t(x)].HeightAt(p.x, p.z);
      route.push_back(p);
      x = g_.links[size_t(x) * 3 + size_t(w)];
    }
    route.push_back(e);
    return route;
  }

 private:
  void Reach(int c, float g, int side, const NaviVector3& goal, bool withCaller) {
    const size_t i = size_t(c);
    if (stamp_[i] != search_) {
      stamp_[i] = search_;
      closed_[i] = withCaller ? 0 : 1;
      const NaviVector3& p = g_.centres[i];
      estimate_[i] = withCaller ? std::max({std::fabs(p.x - goal.x), std::fabs(p.y - goal.y), std::fabs(p.z - goal.z)})
                                : 0.0f;
      cost_[i] = g;
      side_[i] = withCaller ? side : 0;
      heap_.push_back({estimate_[i] + cost_[i], c});
      Rise(heap_.size() - 1);
      return;
    }
    if (closed_[i]) return;
    if (g + estimate_[i] < cost_[i] + estimate_[i]) {
      cost_[i] = g;
      side_[i] = side;
      heap_[where_[i]].key = estimate_[i] + cost_[i];
      Rise(where_[i]);
    }
  }
  struct Entry {
    float key;
    int cell;
  };
  void Put(size_t k, Entry e) {
    heap_[k] = e;
    where_[size_t(e.cell)] = uint32_t(k);
  }
  void Rise(size_t k) {
    const Entry moving = heap_[k];
    while (k > 0) {
      const size_t parent = (k - 1) / 2;
      if (!(heap_[parent].key > moving.key)) break;
      Put(k, heap_[parent]);
      k = parent;
    }
    Put(k, moving);
  }
  // The root's hole sinks to a leaf along the smaller children (the right one
  // on equal keys); the last entry fills it and rises.
  int PopMin() {
    const int top = heap_[0].cell;
    const Entry last = heap_.back();
    heap_.pop_back();
    const size_t n = heap_.size();
    if (n == 0) return top;
    size_t hole = 0;
    for (size_t left; (left = 2 * hole + 1) < n;) {
      const size_t child = left + 1 < n && !(heap_[left].key < heap_[left + 1].key) ? left + 1 : left;
      Put(hole, heap_[child]);
      hole = child;
    }
    heap_[hole] = last;
    Rise(hole);
    return top;
  }

  const Graph& g_;
  uint32_t search_ = 0;
  std::vector<uint32_t> stamp_;
  std::vector<float> cost_, estimate_;
  std::vector<int> side_;
  std::vector<uint8_t> closed_;
  std::vector<uint32_t> where_;
  std::vector<Entry> heap_;
};

bool SamePoints(const std::vector<NaviWaypoint>& ours, const std::vector<NaviVector3>& peer) {
  if (ours.size() != peer.size()) return false;
  for (size_t k = 0; k < ours.size(); ++k)
    if (ours[k].point.x != peer[k].x || ours[k].point.y != peer[k].y || ours[k].point.z != peer[k].z) return false;
  return true;
}

int IndexOf(const NaviMesh& mesh, const NaviCell* cell) {
  for (int i = 0; i < int(mesh.CellCount()); ++i)
    if (mesh.CellAt(i) == cell) return i;
  return -1;
}

// Arguments: cells, maze (0 or 1).
void BM_FindPath(benchmark::State& state) {
  const bool maze = state.range(1) != 0;
  Grid g = GridFor(state.range(0), maze);
  NaviMesh& mesh = CachedMesh(state.range(0), maze);
  const Graph graph(mesh);
  PeerSearch peer(graph);
  NaviVector3 s{0.7f, 0.0f, 0.2f};
  NaviVector3 e{float(g.width) - 0.3f, 0.0f, float(g.height) - 0.8f};
  NaviCell* start = mesh.FindCell(s);
  NaviCell* end = mesh.FindCell(e);
  NaviRoute route;
  if (!mesh.FindPath(route, start, s, end, e)) {
    state.SkipWithError("no route");
    return;
  }
  const int startIndex = IndexOf(mesh, start), endIndex = IndexOf(mesh, end);
  std::vector<NaviVector3> peerRoute = peer.Route(startIndex, s, endIndex, e);
  if (!SamePoints(route.Waypoints(), peerRoute)) {
    state.SkipWithError("the peer's way-points differ from ours");
    return;
  }
  const size_t waypoints = route.Waypoints().size();
  // A round plans about as much on every mesh, so that a small mesh's round
  // is not shorter than the clock and the machine's other work can read.
  const int64_t searches = std::max<int64_t>(1, 400000 / state.range(0));
  paired::RunRounds(
      state,
      std::string(maze ? "maze" : "open field") + ", " + std::to_string(mesh.CellCount()) + " cells",
      paired::Direction::OursOverPeer,
      [&] {
        for (int64_t k = 0; k < searches; ++k) {
          mesh.FindPath(route, start, s, end, e);
          benchmark::DoNotOptimize(route.Waypoints().data());
        }
      },
      [&] {
        for (int64_t k = 0; k < searches; ++k) {
          peerRoute = peer.Route(startIndex, s, endIndex, e);
          benchmark::DoNotOptimize(peerRoute.data());
        }
      });
  if (route.Waypoints().size() != waypoints) state.SkipWithError("the route changed");
  state.counters["cells"] = double(mesh.CellCount());
  state.counters["waypoints"] = double(waypoints);
  state.counters["searches a round"] = double(searches);
}
BENCHMARK(BM_FindPath)
    ->ArgNames({"cells", "maze"})
    ->ArgsProduct({{10000, 100000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kxbench::Seconds(1.0));

// Locating a point scans every cell: the cost of placing a walker.
void BM_FindCell(benchmark::State& state) {
  Grid g = GridFor(state.range(0), false);
  NaviMesh& mesh = CachedMesh(state.range(0), false);
  NaviVector3 p{float(g.width) * 0.5f + 0.3f, 0.0f, float(g.height) * 0.5f + 0.6f};
  for (auto _ : state) benchmark::DoNotOptimize(mesh.FindCell(p));
  state.SetComplexityN(int64_t(mesh.CellCount()));
}
BENCHMARK(BM_FindCell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
