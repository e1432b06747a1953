#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "NaviMesh.h"
#include "navi_test_mesh.h"

using navitest::MeshDesc;
using navitest::P;

namespace {

NaviVector2 V2(float x, float z) { return NaviVector2{x, z}; }

int IndexOf(const NaviMesh& mesh, const NaviCell* cell) {
  for (size_t i = 0; i < mesh.CellCount(); ++i)
    if (mesh.CellAt(int(i)) == cell) return int(i);
  return -1;
}

bool AreNeighbours(const NaviCell* a, const NaviCell* b) {
  for (int s = 0; s < 3; ++s)
    if (a->Neighbour(s) == b) return true;
  return false;
}

// Every waypoint lies in its cell, and each next cell is the same or across a side.
void ExpectConnectedRoute(const NaviRoute& route) {
  const auto& w = route.Waypoints();
  ASSERT_GE(w.size(), 2u);
  for (size_t k = 0; k < w.size(); ++k) {
    ASSERT_NE(w[k].cell, nullptr);
    EXPECT_TRUE(w[k].cell->Contains(w[k].point)) << "waypoint " << k;
    if (k > 0) {
      EXPECT_TRUE(w[k].cell == w[k - 1].cell || AreNeighbours(w[k - 1].cell, w[k].cell)) << k;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// 2D lines, planes and single cells

TEST(NaviMeshLine2D, NormalPointsRightAndFollowsEnds) {
  NaviLine2D line(V2(0, 0), V2(0, 10));  // up the page: right is +x
  EXPECT_FLOAT_EQ(line.Normal().x, 1.0f);
  EXPECT_FLOAT_EQ(line.Normal().z, 0.0f);
  EXPECT_FLOAT_EQ(line.SignedDistance(V2(3, 5)), 3.0f);
  EXPECT_EQ(line.ClassifyPoint(V2(-1, 5)), NaviLine2D::PointSide::Negative);
  EXPECT_EQ(line.ClassifyPoint(V2(0, 99)), NaviLine2D::PointSide::On);
  EXPECT_EQ(line.ClassifyPoint(V2(0.05f, 5), 0.1f), NaviLine2D::PointSide::On);
  EXPECT_FLOAT_EQ(line.Length(), 10.0f);

  line.SetEnd(V2(10, 0));  // now along +x: right is -z
  EXPECT_FLOAT_EQ(line.Normal().x, 0.0f);
  EXPECT_FLOAT_EQ(line.Normal().z, -1.0f);

  NaviLine2D point(V2(3, 3), V2(3, 3));  // no direction: no normal, no NaN
  EXPECT_EQ(point.SignedDistance(V2(7, 1)), 0.0f);
}

TEST(NaviMeshLine2D, IntersectCases) {
  const NaviLine2D p(V2(0, 0), V2(10, 0));
  struct Case {
    NaviVector2 q0, q1;
    NaviLine2D::Crossing expected;
    float x;
  } cases[] = {
      {V2(5, -5), V2(5, 5), NaviLine2D::Crossing::SegmentsCross, 5},
      {V2(15, -5), V2(15, 5), NaviLine2D::Crossing::CrossesOtherSegment, 15},
      {V2(5, 1), V2(5, 5), NaviLine2D::Crossing::OtherCrossesSegment, 5},
      {V2(15, 1), V2(15, 5), NaviLine2D::Crossing::LinesCross, 15},
      {V2(10, -5), V2(10, 0), NaviLine2D::Crossing::SegmentsCross, 10},  // ends touching count
      {V2(0, 1), V2(10, 1), NaviLine2D::Crossing::Parallel, -1},
      {V2(20, 0), V2(30, 0), NaviLine2D::Crossing::Collinear, -1},
  };
  for (const Case& c : cases) {
    NaviVector2 at{-1, -1};
    EXPECT_EQ(p.Intersect(NaviLine2D(c.q0, c.q1), &at), c.expected) << c.q0.x << "," << c.q0.z;
    EXPECT_FLOAT_EQ(at.x, c.x);
    if (c.x >= 0) {
      EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
  }
}

TEST(NaviMeshCell, GeometryCachedAtConstruction) {
  NaviMesh mesh;
  NaviCell* c = mesh.AddCell(P(0, 0, 0), P(0, 0, 10), P(10, 0, 10));
  EXPECT_FLOAT_EQ(c->Plane().Normal().y, 1.0f);
  EXPECT_NEAR(c->Centre().x, 3.3333333f, 1e-5);
  EXPECT_NEAR(c->Centre().z, 6.6666667f, 1e-5);
  EXPECT_FLOAT_EQ(c->SideMidpoint(0).z, 5.0f);
  EXPECT_FLOAT_EQ(c->SideMidpoint(1).x, 5.0f);
  EXPECT_NEAR(c->SideSpan(0), std::sqrt(50.0f), 1e-5);
  EXPECT_FLOAT_EQ(c->SideSpan(1), 5.0f);
  EXPECT_FLOAT_EQ(c->SideSpan(2), 5.0f);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(c->NeighbourIndex(s), -1);
    EXPECT_EQ(c->Neighbour(s), nullptr);
  }
  EXPECT_EQ(c->SearchId(), 0u);
}

TEST(NaviMeshCell, ContainsIncludesSidesAndNeedsClockwiseWinding) {
  NaviMesh mesh;
  NaviCell* c = mesh.AddCell(P(0, 0, 0), P(0, 0, 10), P(10, 0, 10));
  EXPECT_TRUE(c->Contains(P(1, 50, 5)));  // height does not matter
  EXPECT_TRUE(c->Contains(P(0, 0, 5)));   // on a side
  EXPECT_TRUE(c->Contains(P(5, 0, 5)));   // on the diagonal
  EXPECT_TRUE(c->Contains(P(10, 0, 10))); // a vertex
  EXPECT_FALSE(c->Contains(P(5, 0, 1)));
  EXPECT_FALSE(c->Contains(P(-0.01f, 0, 5)));
  EXPECT_FALSE(c->Contains(P(NAN, 0, 5)));
  EXPECT_FALSE(c->Contains(V2(1, NAN)));

  NaviCell* reversed = mesh.AddCell(P(0, 0, 0), P(10, 0, 10), P(0, 0, 10));
  EXPECT_FALSE(reversed->Contains(reversed->Centre()));
}

TEST(NaviMeshCell, HeightsFromThePlane) {
  NaviMesh mesh;
  NaviCell* ramp = mesh.AddCell(P(0, 0, 0), P(0, 0, 10), P(10, 5, 10));  // y = x / 2
  NaviVector3 p = P(4, 99, 6);
  ramp->PutOnPlane(p);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EXPECT_FLOAT_EQ(p.x, 4.0f);

  NaviCell* wall = mesh.AddCell(P(0, 0, 0), P(0, 10, 0), P(10, 0, 0));  // vertical
  NaviVector3 q = P(3, 7, 0);
  wall->PutOnPlane(q);
  EXPECT_EQ(q.y, 0.0f);
}

TEST(NaviMeshCell, PullInsideAndPushOffSide) {
  NaviMesh mesh;
  NaviCell* c = mesh.AddCell(P(0, 0, 0), P(0, 0, 10), P(10, 0, 10));
  NaviVector2 in = V2(2, 6);
  EXPECT_FALSE(c->PullInside(in));
  EXPECT_FLOAT_EQ(in.x, 2.0f);

  NaviVector2 out = V2(-10, 6.6666667f);  // straight left of the centre
  EXPECT_TRUE(c->PullInside(out));
  EXPECT_TRUE(c->Contains(NaviVector2(out)));
  EXPECT_NEAR(out.x, 0.3333333f, 1e-4);  // 90 % of the way from the centre to side 0

  NaviVector2 near = V2(0.0005f, 5);  // inside by less than 0.001: pushed 0.001
  EXPECT_TRUE(c->PushOffSide(0, near));
  EXPECT_NEAR(near.x, 0.0015f, 1e-6);
  NaviVector2 outside = V2(-2, 5);  // pushed across by |s - 0.001|
  EXPECT_TRUE(c->PushOffSide(0, outside));
  EXPECT_NEAR(outside.x, 0.001f, 1e-6);
  NaviVector2 clear = V2(1, 5);
  EXPECT_FALSE(c->PushOffSide(0, clear));
  EXPECT_FLOAT_EQ(clear.x, 1.0f);
}

// ---------------------------------------------------------------------------
// Loading NMDF files

TEST(NaviMeshLoad, BentCorridorLinksCells) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  ASSERT_EQ(mesh.CellCount(), 10u);
  // The two cells of a square share the diagonal.
  EXPECT_EQ(mesh.CellAt(0)->Neighbour(2), mesh.CellAt(1));
  EXPECT_EQ(mesh.CellAt(1)->Neighbour(0), mesh.CellAt(0));
  // Square 0 and square 1 meet at x = 10.
  EXPECT_EQ(mesh.CellAt(1)->Neighbour(1), mesh.CellAt(2));
  EXPECT_EQ(mesh.CellAt(2)->Neighbour(0), mesh.CellAt(1));
  EXPECT_EQ(mesh.CellAt(-1), nullptr);
  EXPECT_EQ(mesh.CellAt(10), nullptr);
  EXPECT_FLOAT_EQ(mesh.CellAt(2)->Vertex(1).x, 10.0f);
}

TEST(NaviMeshLoad, UnlinkedCellsLoadButNoRouteJoinsThem) {
  MeshDesc desc = navitest::Squares({{0, 0}, {1, 0}});
  for (auto& t : desc.tris) t.n = {-1, -1, -1};
  std::vector<unsigned char> bytes = navitest::Encode(desc);
  ASSERT_EQ(bytes.size(), 8u + 48u * 4u);
  NaviMesh mesh;
  ASSERT_TRUE(mesh.Load(navitest::WriteFile("unlinked.nmd", bytes).c_str()));
  ASSERT_EQ(mesh.CellCount(), 4u);
  for (size_t i = 0; i < 4; ++i)
    for (int s = 0; s < 3; ++s) EXPECT_EQ(mesh.CellAt(int(i))->Neighbour(s), nullptr);
  NaviRoute route;
  EXPECT_FALSE(mesh.FindPath(route, mesh.CellAt(0), P(2, 0, 5), mesh.CellAt(3), P(18, 0, 2)));
  EXPECT_TRUE(route.Waypoints().empty());
}

TEST(NaviMeshLoad, DegenerateCellIsSkippedAndRecordsShift) {
  MeshDesc desc;
  desc.Add(P(1, 1, 1), P(1, 1, 1), P(5, 0, 5));  // two equal vertices
  desc.AddSquare(0, 0, 10);
  desc.tris[0].n = {7, 8, 9};
  desc.tris[1].n = {-1, -1, 2};
  desc.tris[2].n = {1, -1, -1};
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  ASSERT_EQ(mesh.CellCount(), 2u);
  // The first record goes to the file's second cell, now at position 0.
  EXPECT_EQ(mesh.CellAt(0)->NeighbourIndex(0), 7);
  EXPECT_EQ(mesh.CellAt(0)->NeighbourIndex(2), 9);
  EXPECT_EQ(mesh.CellAt(0)->Neighbour(0), nullptr);  // 7 names no cell
  EXPECT_EQ(mesh.CellAt(1)->NeighbourIndex(2), 2);
  EXPECT_EQ(mesh.CellAt(1)->Neighbour(2), nullptr);
  EXPECT_FLOAT_EQ(mesh.CellAt(0)->Vertex(1).z, 10.0f);
}

TEST(NaviMeshLoad, TruncatedFilesKeepWhatWasRead) {
  const std::vector<unsigned char> full = navitest::Encode(navitest::BentCorridor());
  const size_t verts = 8 + 36 * 10;
  struct Case {
    size_t size;
    size_t cells;
    int linkedCells;  // leading cells whose neighbour record was read
  } cases[] = {
      {0, 0, 0},                       // nothing at all
      {3, 0, 0},                       // inside the magic
      {7, 0, 0},                       // inside the cell count
      {8, 0, 0},                       // header only
      {8 + 36 * 3 + 20, 3, 0},         // inside the fourth cell's vertices
      {verts - 1, 9, 0},               // one byte short of the last vertex
      {verts, 10, 0},                  // no neighbour records at all
      {verts + 12 * 4 + 5, 10, 4},     // inside the fifth record
      {full.size() - 1, 10, 9},        // one byte short of the end
  };
  for (const Case& c : cases) {
    NaviMesh mesh;
    mesh.AddCell(P(0, 0, 0), P(0, 0, 1), P(1, 0, 1));  // replaced by any readable file
    std::vector<unsigned char> cut(full.begin(), full.begin() + long(c.size));
    EXPECT_FALSE(mesh.Load(navitest::WriteFile("cut.nmd", cut).c_str())) << c.size;
    ASSERT_EQ(mesh.CellCount(), c.cells) << c.size;
    for (size_t i = 0; i < c.cells; ++i) {
      bool linked = false;
      for (int s = 0; s < 3; ++s) linked |= mesh.CellAt(int(i))->NeighbourIndex(s) != -1;
      EXPECT_EQ(linked, int(i) < c.linkedCells) << c.size << " cell " << i;
    }
  }
}

TEST(NaviMeshLoad, CountIsNotTrusted) {
  MeshDesc desc = navitest::Squares({{0, 0}});
  NaviMesh mesh;
  // A count of 4 billion over two cells' worth of data: stops at the data's end.
  EXPECT_FALSE(mesh.Load(navitest::WriteFile("huge.nmd", navitest::Encode(desc, 0xFFFFFFFFu)).c_str()));
  EXPECT_EQ(mesh.CellCount(), 2u);
  // A count below the data: the rest is ignored.
  std::vector<unsigned char> bytes = navitest::Encode(desc, 0);
  EXPECT_TRUE(mesh.Load(navitest::WriteFile("zero.nmd", bytes).c_str()));
  EXPECT_EQ(mesh.CellCount(), 0u);
  bytes = navitest::Encode(desc);
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  EXPECT_TRUE(mesh.Load(navitest::WriteFile("tail.nmd", bytes).c_str()));
  EXPECT_EQ(mesh.CellCount(), 2u);
}

TEST(NaviMeshLoad, UnreadableFileKeepsMeshWrongMagicEmptiesIt) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  EXPECT_FALSE(mesh.Load("/nonexistent/folder/mesh.nmd"));
  EXPECT_FALSE(mesh.Load(::testing::TempDir().c_str()));  // a folder
  EXPECT_FALSE(mesh.Load(nullptr));
  EXPECT_EQ(mesh.CellCount(), 10u);

  std::vector<unsigned char> bytes = navitest::Encode(navitest::BentCorridor());
  bytes[0] = 'X';
  EXPECT_FALSE(mesh.Load(navitest::WriteFile("magic.nmd", bytes).c_str()));
  EXPECT_EQ(mesh.CellCount(), 0u);
}

TEST(NaviMeshLoad, WindowsShapedRelativePath) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / ("navi_rel_" + std::to_string(::getpid()));
  fs::create_directories(dir / "levels");
  std::string src = navitest::WriteFile("rel.nmd", navitest::Encode(navitest::BentCorridor()));
  fs::copy_file(src, dir / "levels" / "Cave.nmd", fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  NaviMesh mesh;
  EXPECT_TRUE(mesh.Load("Levels\\CAVE.NMD"));
  EXPECT_EQ(mesh.CellCount(), 10u);
  fs::current_path(old);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Locating points

TEST(NaviMeshFindCell, ContainingCellsAndNearestOutside) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  bool inside = false;
  EXPECT_EQ(mesh.FindCell(P(2, 0, 5), &inside), mesh.CellAt(0));
  EXPECT_TRUE(inside);
  EXPECT_EQ(mesh.FindCell(P(18, 0, 2), &inside), mesh.CellAt(3));
  EXPECT_TRUE(inside);
  // On the diagonal shared by cells 0 and 1 at equal height: the earlier one.
  EXPECT_EQ(mesh.FindCell(P(5, 0, 5), &inside), mesh.CellAt(0));
  EXPECT_TRUE(inside);

  // Outside: the cell whose edge lies nearest, with inside false.
  EXPECT_EQ(mesh.FindCell(P(-5, 0, 5), &inside), mesh.CellAt(0));
  EXPECT_FALSE(inside);
  EXPECT_EQ(mesh.FindCell(P(5, 0, -3), &inside), mesh.CellAt(1));
  EXPECT_FALSE(inside);
  int far = IndexOf(mesh, mesh.FindCell(P(50, 0, 50), &inside));
  EXPECT_TRUE(far == 8 || far == 9) << far;
  EXPECT_FALSE(inside);
  EXPECT_NE(mesh.FindCell(P(NAN, NAN, NAN), &inside), nullptr);
  EXPECT_FALSE(inside);
}

TEST(NaviMeshFindCell, StackedCellsNearestInHeight) {
  MeshDesc desc;
  desc.AddSquare(0, 0, 10, 0.0f);   // cells 0, 1: ground
  desc.AddSquare(0, 0, 10, 10.0f);  // cells 2, 3: a floor above
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  bool inside = false;
  EXPECT_EQ(mesh.FindCell(P(2, 9, 6), &inside), mesh.CellAt(2));
  EXPECT_TRUE(inside);
  EXPECT_EQ(mesh.FindCell(P(2, 1, 6), &inside), mesh.CellAt(0));
  EXPECT_EQ(mesh.FindCell(P(2, 5, 6), &inside), mesh.CellAt(0));  // tie: the earlier
}

TEST(NaviMeshFindCell, EmptyMeshGivesNone) {
  NaviMesh mesh;
  bool inside = true;
  EXPECT_EQ(mesh.FindCell(P(0, 0, 0), &inside), nullptr);
  EXPECT_FALSE(inside);
  NaviRoute route;
  EXPECT_FALSE(mesh.FindPath(route, nullptr, P(0, 0, 0), nullptr, P(1, 0, 1)));
  NaviVector3 q = P(3, 4, 5);
  NaviCell* cell = nullptr;
  mesh.MoveAlong(P(0, 0, 0), nullptr, q, cell);
  EXPECT_EQ(cell, nullptr);
  EXPECT_FALSE(mesh.CanSee(nullptr, P(0, 0, 0), nullptr, P(1, 0, 1)));
  NaviVector3 s = mesh.SnapToCell(nullptr, P(3, 4, 5));
  EXPECT_FLOAT_EQ(s.y, 4.0f);
}

TEST(NaviMeshSnap, PullsIntoCellAndOntoPlane) {
  MeshDesc desc;
  desc.Add(P(0, 0, 0), P(0, 0, 10), P(10, 5, 10));  // ramp y = x / 2
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  NaviCell* c = mesh.CellAt(0);
  NaviVector3 in = mesh.SnapToCell(c, P(2, 40, 8));
  EXPECT_FLOAT_EQ(in.x, 2.0f);
  EXPECT_FLOAT_EQ(in.y, 1.0f);
  NaviVector3 out = mesh.SnapToCell(c, P(8, 0, 1));
  EXPECT_TRUE(c->Contains(out));
  EXPECT_FLOAT_EQ(out.y, out.x * 0.5f);
}

// ---------------------------------------------------------------------------
// The open list and the path search

TEST(NaviMeshOpenList, MinHeapWithItsTieDiscipline) {
  NaviMesh mesh;
  std::vector<NaviCell*> c;
  for (int i = 0; i < 6; ++i) c.push_back(mesh.AddCell(P(0, 0, 0), P(0, 0, 1), P(1, 0, 1)));
  NaviOpenList open;
  open.Reset(1, P(0, 0, 0));
  EXPECT_EQ(open.Pop(), nullptr);

  // Equal totals: the hole descends to the right child, so C comes before B.
  open.Push(c[0], 1);
  open.Push(c[1], 2);
  open.Push(c[2], 2);
  open.Push(c[3], 3);
  EXPECT_EQ(open.Pop(), c[0]);
  EXPECT_EQ(open.Pop(), c[2]);
  EXPECT_EQ(open.Pop(), c[1]);
  EXPECT_EQ(open.Pop(), c[3]);
  EXPECT_TRUE(open.Empty());

  // An improved entry rises to its place.
  float totals[] = {5, 9, 6, 8, 7};
  for (int i = 0; i < 5; ++i) open.Push(c[i], totals[i]);
  // In heap order: every entry's total at least its parent's, its cell's index beside it.
  const std::vector<NaviOpenListEntry> entries = open.Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].cell, c[0]);
  for (size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].index, entries[k].cell->Index());
    if (k) {
      EXPECT_GE(entries[k].total, entries[(k - 1) / 2].total);
    }
  }
  open.Update(c[1], 1);
  EXPECT_EQ(open.Pop(), c[1]);
  open.Update(c[5], 0);  // not in the list: nothing changes
  EXPECT_EQ(open.Size(), 4u);
  float last = -1;
  while (NaviCell* x = open.Pop()) {
    int i = 0;
    while (c[i] != x) ++i;
    EXPECT_GE(totals[i], last);
    last = totals[i];
  }
}

TEST(NaviMeshFindPath, SameCellGivesStartAndEnd) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  NaviRoute route;
  NaviCell* c = mesh.CellAt(0);
  ASSERT_TRUE(mesh.FindPath(route, c, P(1, 0, 5), c, P(2, 0, 8)));
  ASSERT_EQ(route.Waypoints().size(), 2u);
  EXPECT_FLOAT_EQ(route.Waypoints()[0].point.x, 1.0f);
  EXPECT_FLOAT_EQ(route.Waypoints()[1].point.z, 8.0f);
  EXPECT_EQ(route.StartCell(), c);
  EXPECT_EQ(route.EndCell(), c);
  EXPECT_EQ(route.Mesh(), &mesh);
}

TEST(NaviMeshFindPath, RouteAroundTheBend) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  NaviRoute route;
  NaviVector3 s = P(2, 0, 5), e = P(25, 0, 28);
  NaviCell* start = mesh.FindCell(s);
  NaviCell* end = mesh.FindCell(e);
  uint32_t before = mesh.SearchCounter();
  ASSERT_TRUE(mesh.FindPath(route, start, s, end, e));
  EXPECT_EQ(mesh.SearchCounter(), before + 1);
  ExpectConnectedRoute(route);
  const auto& w = route.Waypoints();
  EXPECT_EQ(w.front().cell, start);
  EXPECT_EQ(w.back().cell, end);
  EXPECT_FLOAT_EQ(w.front().point.x, 2.0f);
  EXPECT_FLOAT_EQ(w.back().point.z, 28.0f);
  // Every cell between start and end appears once; the route passes the corner square.
  std::set<NaviCell*> seen;
  bool corner = false;
  for (size_t k = 1; k + 1 < w.size(); ++k) {
    EXPECT_TRUE(seen.insert(w[k].cell).second);
    corner |= w[k].cell == mesh.CellAt(4) || w[k].cell == mesh.CellAt(5);
  }
  EXPECT_TRUE(corner);
  // Planning again reuses the cells without any reset.
  NaviRoute again;
  ASSERT_TRUE(mesh.FindPath(again, start, s, end, e));
  EXPECT_EQ(again.Waypoints().size(), w.size());
}

TEST(NaviMeshFindPath, CorridorRouteCrossesEverySideAtItsMidpoint) {
  // A straight corridor of squares of side 10 along x, rising as y = x / 2.
  // The only way east leaves each square's upper cell across the diagonal and
  // its lower cell across the east side, so the route's waypoints are those
  // sides' midpoints, on the slope.
  constexpr int kSquares = 6;
  MeshDesc desc;
  for (int k = 0; k < kSquares; ++k) {
    const float x0 = 10.0f * float(k), x1 = x0 + 10.0f;
    const NaviVector3 a = P(x0, x0 / 2, 0), b = P(x0, x0 / 2, 10), c = P(x1, x1 / 2, 10), d = P(x1, x1 / 2, 0);
    desc.Add(a, b, c);
    desc.Add(a, c, d);
  }
  desc.Link();
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  const NaviVector3 s = P(2, 1, 8), e = P(57, 28.5f, 2);
  NaviCell* start = mesh.FindCell(s);
  NaviCell* end = mesh.FindCell(e);
  ASSERT_EQ(start, mesh.CellAt(0));
  ASSERT_EQ(end, mesh.CellAt(2 * kSquares - 1));
  NaviRoute route;
  ASSERT_TRUE(mesh.FindPath(route, start, s, end, e));

  std::vector<NaviVector3> expected{s};
  for (int k = 0; k < kSquares; ++k) {
    const float middle = 10.0f * float(k) + 5.0f, east = middle + 5.0f;
    expected.push_back(P(middle, middle / 2, 5));                 // the diagonal
    if (k + 1 < kSquares) expected.push_back(P(east, east / 2, 5));  // the east side
  }
  expected.push_back(e);
  const auto& w = route.Waypoints();
  ASSERT_EQ(w.size(), expected.size());
  for (size_t k = 0; k < w.size(); ++k) {
    EXPECT_FLOAT_EQ(w[k].point.x, expected[k].x) << k;
    EXPECT_FLOAT_EQ(w[k].point.y, expected[k].y) << k;
    EXPECT_FLOAT_EQ(w[k].point.z, expected[k].z) << k;
    const int cell = k + 1 < w.size() ? std::max(int(k) - 1, 0) : 2 * kSquares - 1;
    EXPECT_EQ(w[k].cell, mesh.CellAt(cell)) << k;
  }
  // The search left its marks on the cells it reached.
  EXPECT_EQ(start->SearchId(), mesh.SearchCounter());
  EXPECT_EQ(start->ArrivalSide(), 2);
  EXPECT_FLOAT_EQ(end->ArrivalCost(), 0.0f);
}

// A mesh loaded again after a search routes over its new cells: each
// way-point between the ends is a side midpoint of its own (new) cell.
TEST(NaviMeshFindPath, ReloadedMeshRoutesOverItsNewCells) {
  NaviMesh mesh;
  NaviRoute route;
  for (float size : {10.0f, 20.0f}) {
    ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::Squares({{0, 0}, {1, 0}}, size)));
    const NaviVector3 s = P(0.2f * size, 0, 0.5f * size), e = P(1.8f * size, 0, 0.2f * size);
    ASSERT_TRUE(mesh.FindPath(route, mesh.FindCell(s), s, mesh.FindCell(e), e));
    const auto& w = route.Waypoints();
    ASSERT_GE(w.size(), 3u);
    for (size_t k = 1; k + 1 < w.size(); ++k) {
      bool onSide = false;
      for (int side = 0; side < 3; ++side) {
        const NaviVector3& m = w[k].cell->SideMidpoint(side);
        onSide |= m.x == w[k].point.x && m.z == w[k].point.z;
      }
      EXPECT_TRUE(onSide) << "size " << size << ", way-point " << k;
    }
  }
}

TEST(NaviMeshFindPath, RingGoesAroundTheHole) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::RingWithHole()));
  NaviRoute route;
  NaviVector3 s = P(5, 0, 15), e = P(25, 0, 15);  // either side of the hole
  ASSERT_TRUE(mesh.FindPath(route, mesh.FindCell(s), s, mesh.FindCell(e), e));
  ExpectConnectedRoute(route);
  for (const NaviWaypoint& w : route.Waypoints()) {
    bool inHole = w.point.x > 10.001f && w.point.x < 19.999f && w.point.z > 10.001f && w.point.z < 19.999f;
    EXPECT_FALSE(inHole) << w.point.x << "," << w.point.z;
  }
}

TEST(NaviMeshFindPath, IslandIsUnreachable) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::WithIsland()));
  NaviRoute route;
  ASSERT_TRUE(mesh.FindPath(route, mesh.CellAt(0), P(2, 0, 5), mesh.CellAt(3), P(18, 0, 2)));
  EXPECT_FALSE(route.Waypoints().empty());
  EXPECT_FALSE(mesh.FindPath(route, mesh.CellAt(0), P(2, 0, 5), mesh.CellAt(4), P(102, 0, 105)));
  EXPECT_TRUE(route.Waypoints().empty());
  EXPECT_FALSE(mesh.FindPath(route, mesh.CellAt(5), P(108, 0, 102), mesh.CellAt(1), P(8, 0, 2)));
}

TEST(NaviMeshFindPath, BrokenLinksAreNotFollowed) {
  MeshDesc desc = navitest::Squares({{0, 0}, {1, 0}});
  desc.tris[2].n[0] = -1;   // cell 1 links to cell 2, cell 2 no longer back
  desc.tris[0].n[0] = 1000; // names no cell
  desc.tris[0].n[1] = -7;
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  NaviRoute route;
  EXPECT_FALSE(mesh.FindPath(route, mesh.CellAt(0), P(2, 0, 5), mesh.CellAt(3), P(18, 0, 2)));
  EXPECT_FALSE(mesh.FindPath(route, mesh.CellAt(3), P(18, 0, 2), mesh.CellAt(0), P(2, 0, 5)));
  EXPECT_TRUE(mesh.FindPath(route, mesh.CellAt(0), P(2, 0, 5), mesh.CellAt(1), P(8, 0, 2)));
}

// ---------------------------------------------------------------------------
// Line of sight and motion

TEST(NaviMeshCanSee, StraightLinesOnTheMeshOnly) {
  NaviMesh corridor;
  ASSERT_TRUE(navitest::LoadDesc(corridor, navitest::BentCorridor()));
  auto see = [](NaviMesh& m, NaviVector3 a, NaviVector3 b) { return m.CanSee(m.FindCell(a), a, m.FindCell(b), b); };
  EXPECT_TRUE(see(corridor, P(2, 0, 5), P(28, 0, 5)));
  EXPECT_TRUE(see(corridor, P(25, 0, 2), P(25, 0, 28)));
  EXPECT_FALSE(see(corridor, P(2, 0, 5), P(25, 0, 25)));  // cuts the corner off the mesh
  EXPECT_FALSE(see(corridor, P(2, 0, 5), P(-5, 0, 5)));   // ends outside

  NaviMesh ring;
  ASSERT_TRUE(navitest::LoadDesc(ring, navitest::RingWithHole(), "ring.nmd"));
  EXPECT_FALSE(see(ring, P(5, 0, 15), P(25, 0, 15)));  // across the hole
  EXPECT_TRUE(see(ring, P(5, 0, 5), P(25, 0, 5)));
  EXPECT_TRUE(see(ring, P(5, 0, 5), P(5, 0, 25)));
}

TEST(NaviMeshMoveAlong, CrossesCellsAndSlidesAlongEdges) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor()));
  NaviCell* cell = nullptr;

  NaviVector3 q = P(3, 7, 7);  // within the cell
  mesh.MoveAlong(P(2, 0, 5), mesh.CellAt(0), q, cell);
  EXPECT_EQ(cell, mesh.CellAt(0));
  EXPECT_FLOAT_EQ(q.x, 3.0f);
  EXPECT_FLOAT_EQ(q.y, 0.0f);

  q = P(28, 0, 5);  // through two squares
  mesh.MoveAlong(P(2, 0, 5), mesh.CellAt(0), q, cell);
  EXPECT_TRUE(cell == mesh.CellAt(4) || cell == mesh.CellAt(5));
  EXPECT_NEAR(q.x, 28.0f, 1e-4);
  EXPECT_NEAR(q.z, 5.0f, 1e-4);

  q = P(14, 0, 16);  // into the top edge at 45 degrees: slides east
  mesh.MoveAlong(P(4, 0, 6), mesh.CellAt(0), q, cell);
  EXPECT_LT(q.z, 10.0f);
  EXPECT_GT(q.z, 9.0f);
  EXPECT_GT(q.x, 11.0f);
  EXPECT_TRUE(cell == mesh.CellAt(2) || cell == mesh.CellAt(3));
  EXPECT_TRUE(cell->Contains(q));

  q = P(5, 0, 20);  // straight into the edge: stops inside, short of it
  mesh.MoveAlong(P(5, 0, 6), mesh.CellAt(0), q, cell);
  EXPECT_EQ(cell, mesh.CellAt(0));
  EXPECT_LT(q.z, 10.0f);
  EXPECT_GT(q.z, 9.0f);
  EXPECT_NEAR(q.x, 5.0f, 0.5f);
  EXPECT_TRUE(cell->Contains(q));
}

TEST(NaviMeshMoveAlong, IndexNamingNoCellIsAnEdge) {
  MeshDesc desc = navitest::BentCorridor();
  desc.tris[1].n[1] = 99;  // cell 1's side at x = 10
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  NaviCell* cell = nullptr;
  NaviVector3 q = P(16, 0, 2);
  mesh.MoveAlong(P(6, 0, 2), mesh.CellAt(1), q, cell);
  EXPECT_EQ(cell, mesh.CellAt(1));
  EXPECT_LT(q.x, 10.0f);
}

TEST(NaviMeshMoveAlong, CellLinkedToItselfEndsTheWalk) {
  MeshDesc desc;
  desc.Add(P(0, 0, 0), P(0, 0, 10), P(10, 0, 10));
  desc.tris[0].n = {0, 0, 0};
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, desc));
  NaviCell* c = mesh.CellAt(0);
  NaviCell* cell = nullptr;
  NaviVector3 q = P(-20, 0, 5);
  mesh.MoveAlong(c->Centre(), c, q, cell);
  EXPECT_EQ(cell, c);
  EXPECT_FALSE(mesh.CanSee(c, c->Centre(), c, P(-20, 0, 5)));
  NaviRoute route;
  EXPECT_TRUE(mesh.FindPath(route, c, P(1, 0, 5), c, P(2, 0, 8)));
}
