#include <gtest/gtest.h>

#include <cmath>

#include "NaviChar.h"
#include "NaviMesh.h"
#include "navi_test_mesh.h"

using navitest::P;

namespace {

float Dist(const NaviVector3& a, const NaviVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float Len(const NaviVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class NaviCharTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::BentCorridor())); }

  // Updates until the walker stops following (or the frame budget runs out),
  // checking that it stays on the mesh and within its speed.
  int WalkToEnd(NaviChar& w, int maxFrames = 500) {
    int frames = 0;
    while (w.IsFollowing() && frames < maxFrames) {
      NaviVector3 before = w.GetPosition();
      w.Update(1.0f);
      ++frames;
      bool inside = false;
      mesh.FindCell(w.GetPosition(), &inside);
      EXPECT_TRUE(inside) << "frame " << frames;
      EXPECT_TRUE(w.GetCell()->Contains(w.GetPosition())) << "frame " << frames;
      EXPECT_LE(Dist(before, w.GetPosition()), w.GetSpeed() + 1e-3f) << "frame " << frames;
    }
    return frames;
  }

  NaviMesh mesh;
};

}  // namespace

TEST(NaviChar, DefaultsAndNoMesh) {
  NaviChar w;
  EXPECT_EQ(w.GetSpeed(), 5.0f);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_EQ(w.GetMesh(), nullptr);
  EXPECT_EQ(w.GetCell(), nullptr);
  NaviVector3 out = P(9, 9, 9);
  EXPECT_FALSE(w.GetNextWaypoint(out));
  EXPECT_EQ(out.x, 9.0f);

  // Without a mesh the walker does nothing.
  w.SetPosition(P(1, 2, 3));
  w.MoveToXYZ(4, 5, 6, nullptr);
  w.SetVelocity(1, 1, 1);
  w.Update(1.0f);
  w.MoveToRandomCell();
  EXPECT_EQ(w.GetPosition().x, 0.0f);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_EQ(w.MoveAwayFromXYZ(0, 0, 0).x, 0.0f);

  w.AddVelocity(1, 2, 3);
  w.SetVelocityY(-4);
  w.SetSpeed(2.5f);
  EXPECT_EQ(w.GetVelocity().x, 2.0f);
  EXPECT_EQ(w.GetVelocity().y, -4.0f);
  EXPECT_EQ(w.GetVelocity().z, 4.0f);
  EXPECT_EQ(w.GetSpeed(), 2.5f);
}

TEST_F(NaviCharTest, SetMeshFindsCellAndSnaps) {
  NaviChar w;
  w.SetVelocity(3, 3, 3);
  w.SetMesh(&mesh, P(2, 7, 5), nullptr);
  EXPECT_EQ(w.GetCell(), mesh.CellAt(0));
  EXPECT_EQ(w.GetPosition().y, 0.0f);
  EXPECT_EQ(w.GetVelocity().x, 0.0f);

  // A given cell is taken as it is; the point is pulled into it.
  w.SetMesh(&mesh, P(8, 0, 2), mesh.CellAt(0));
  EXPECT_EQ(w.GetCell(), mesh.CellAt(0));
  EXPECT_TRUE(mesh.CellAt(0)->Contains(w.GetPosition()));

  // Outside the mesh: the nearest cell, the position pulled into it.
  w.SetPosition(P(-5, 3, 5));
  EXPECT_EQ(w.GetCell(), mesh.CellAt(0));
  EXPECT_TRUE(w.GetCell()->Contains(w.GetPosition()));
}

TEST_F(NaviCharTest, MoveWithinCellHeadsStraightThere) {
  NaviChar w;
  w.SetMesh(&mesh, P(1, 0, 3), nullptr);
  w.MoveTo(P(2, 0, 9), nullptr);
  ASSERT_TRUE(w.IsFollowing());
  ASSERT_EQ(w.GetRoute().Waypoints().size(), 2u);
  NaviVector3 next;
  ASSERT_TRUE(w.GetNextWaypoint(next));
  EXPECT_EQ(next.z, 9.0f);

  w.Update(1.0f);  // 5 units of the 6.08 to go
  EXPECT_NEAR(Dist(w.GetPosition(), P(1, 0, 3)), 5.0f, 1e-4);
  WalkToEnd(w);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_FALSE(w.GetNextWaypoint(next));
  EXPECT_EQ(w.GetPosition().x, 2.0f);
  EXPECT_EQ(w.GetPosition().z, 9.0f);
}

TEST_F(NaviCharTest, WalksAroundTheBendCuttingCorners) {
  NaviChar w;
  w.SetMesh(&mesh, P(2, 0, 5), nullptr);
  w.MoveToXYZ(25, 0, 28, nullptr);
  ASSERT_TRUE(w.IsFollowing());
  // Waypoints in plain sight along the first leg are skipped.
  EXPECT_GT(w.GetNextWaypointIndex(), 1u);
  int frames = WalkToEnd(w);
  EXPECT_LT(frames, 500);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_NEAR(w.GetPosition().x, 25.0f, 1e-3);
  EXPECT_NEAR(w.GetPosition().z, 28.0f, 1e-3);
  EXPECT_EQ(w.GetCell(), mesh.FindCell(P(25, 0, 28)));
  // The straight-line distance is about 33; the walk around the corner is
  // longer but no wander: at 5 units a frame it takes under 20 frames.
  EXPECT_LT(frames, 20);
}

TEST_F(NaviCharTest, UnreachableOrOffMeshDestinations) {
  NaviMesh island;
  ASSERT_TRUE(navitest::LoadDesc(island, navitest::WithIsland(), "island.nmd"));
  NaviChar w;
  w.SetMesh(&island, P(2, 0, 5), nullptr);
  w.SetVelocity(1, 0, 1);
  w.MoveTo(P(105, 0, 105), nullptr);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_EQ(w.GetVelocity().x, 0.0f);
  NaviVector3 next;
  EXPECT_FALSE(w.GetNextWaypoint(next));

  // A destination off the mesh becomes the centre of the nearest cell.
  NaviChar v;
  v.SetMesh(&mesh, P(2, 0, 5), nullptr);
  v.MoveTo(P(25, 0, 50), nullptr);
  ASSERT_TRUE(v.IsFollowing());
  const NaviCell* end = v.GetRoute().EndCell();
  EXPECT_EQ(v.GetRoute().EndPoint().x, end->Centre().x);
  EXPECT_EQ(v.GetRoute().EndPoint().z, end->Centre().z);
  EXPECT_GT(end->Centre().z, 20.0f);
}

TEST_F(NaviCharTest, StepIsLimitedBySpeedIncludingHeight) {
  NaviChar w;
  w.SetMesh(&mesh, P(1, 0, 3), nullptr);
  w.MoveTo(P(2, 30, 9), mesh.CellAt(0));  // the waypoint hangs high above
  ASSERT_TRUE(w.IsFollowing());
  w.Update(1.0f);
  EXPECT_NEAR(Len(w.GetVelocity()), 5.0f, 1e-4);
  EXPECT_LT(Dist(P(1, 0, 3), w.GetPosition()), 1.0f);  // mostly spent on height
  EXPECT_EQ(w.GetPosition().y, 0.0f);                  // but kept on the ground
}

TEST_F(NaviCharTest, TinyRemainderSnapsOntoWaypoint) {
  NaviChar w;
  w.SetMesh(&mesh, P(2, 0, 5), nullptr);
  w.MoveTo(P(2.003f, 0, 5.004f), nullptr);
  ASSERT_TRUE(w.IsFollowing());
  w.Update(1.0f);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_EQ(w.GetPosition().x, 2.003f);
  EXPECT_EQ(w.GetPosition().z, 5.004f);
}

TEST_F(NaviCharTest, SnappingAcrossASideTakesTheWaypointsCell) {
  NaviChar w;
  w.SetMesh(&mesh, P(5, 0, 5.002f), nullptr);  // just above the diagonal: cell 0
  ASSERT_EQ(w.GetCell(), mesh.CellAt(0));
  w.MoveTo(P(5.002f, 0, 5), nullptr);  // just below it: cell 1
  ASSERT_TRUE(w.IsFollowing());
  w.Update(1.0f);
  EXPECT_FALSE(w.IsFollowing());
  EXPECT_EQ(w.GetPosition().x, 5.002f);
  EXPECT_EQ(w.GetCell(), mesh.CellAt(1));
}

TEST_F(NaviCharTest, FrameOfNoTimeDoesNotJump) {
  NaviChar w;
  w.SetMesh(&mesh, P(2, 0, 5), nullptr);
  w.MoveTo(P(25, 0, 28), nullptr);
  ASSERT_TRUE(w.IsFollowing());
  w.Update(0.0f);
  EXPECT_TRUE(w.IsFollowing());
  EXPECT_EQ(w.GetPosition().x, 2.0f);
  EXPECT_EQ(w.GetPosition().z, 5.0f);
  w.SetSpeed(0.0f);
  w.Update(1.0f);
  EXPECT_EQ(w.GetPosition().x, 2.0f);
}

TEST_F(NaviCharTest, IdleVelocityDecaysAndSlidesAlongWalls) {
  NaviChar w;
  w.SetMesh(&mesh, P(5, 0, 6), nullptr);
  w.SetVelocity(2, 0, 2);
  w.Update(1.0f);
  EXPECT_FLOAT_EQ(w.GetVelocity().x, 1.5f);
  EXPECT_FLOAT_EQ(w.GetPosition().x, 6.5f);
  EXPECT_FLOAT_EQ(w.GetPosition().z, 7.5f);

  // Pushed north-east against the corridor's north wall: slides east.
  for (int i = 0; i < 6; ++i) {
    w.SetVelocity(3, 0, 3);
    w.Update(1.0f);
    EXPECT_LT(w.GetPosition().z, 10.0f);
    EXPECT_TRUE(w.GetCell()->Contains(w.GetPosition()));
  }
  EXPECT_GT(w.GetPosition().x, 18.0f);
  EXPECT_GT(w.GetPosition().z, 9.0f);

  // Small leftovers are dropped: the walker comes to rest.
  for (int i = 0; i < 40; ++i) w.Update(1.0f);
  EXPECT_EQ(w.GetVelocity().x, 0.0f);
  EXPECT_EQ(w.GetVelocity().z, 0.0f);
}

TEST_F(NaviCharTest, MoveAwayPicksFarthestNeighbourCentre) {
  NaviChar w;
  w.SetMesh(&mesh, P(12, 0, 8), nullptr);  // cell 2: neighbours 1 (west) and 3
  ASSERT_EQ(w.GetCell(), mesh.CellAt(2));
  NaviVector3 away = w.MoveAwayFromXYZ(0, 0, 5);
  EXPECT_EQ(away.x, mesh.CellAt(3)->Centre().x);
  EXPECT_EQ(away.z, mesh.CellAt(3)->Centre().z);
  EXPECT_TRUE(w.IsFollowing());
  EXPECT_EQ(w.GetRoute().EndCell(), mesh.CellAt(3));

  // A lone cell: nowhere to go; the walker stays and its position comes back.
  navitest::MeshDesc lone;
  lone.AddSquare(0, 0, 10);
  lone.tris[0].n = {-1, -1, -1};
  lone.tris[1].n = {-1, -1, -1};
  NaviMesh single;
  ASSERT_TRUE(navitest::LoadDesc(single, lone, "lone.nmd"));
  NaviChar v;
  v.SetMesh(&single, P(2, 0, 5), nullptr);
  NaviVector3 stay = v.MoveAwayFrom(P(0, 0, 0));
  EXPECT_EQ(stay.x, 2.0f);
  EXPECT_FALSE(v.IsFollowing());
}

TEST_F(NaviCharTest, RandomCellAndReattaching) {
  NaviChar w;
  w.SetMesh(&mesh, P(2, 0, 5), nullptr);
  w.MoveToRandomCell();
  ASSERT_TRUE(w.IsFollowing() || w.GetRoute().Waypoints().size() == 2u);
  const NaviCell* end = w.GetRoute().EndCell();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(w.GetRoute().EndPoint().x, end->Centre().x);

  // A reload frees the cells; re-attaching drops the route planned on them.
  w.MoveTo(P(25, 0, 28), nullptr);
  ASSERT_TRUE(w.IsFollowing());
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::RingWithHole(), "ring.nmd"));
  w.SetMesh(&mesh, P(5, 0, 5), nullptr);
  EXPECT_FALSE(w.IsFollowing());
  NaviVector3 next;
  EXPECT_FALSE(w.GetNextWaypoint(next));
  for (int i = 0; i < 3; ++i) w.Update(1.0f);
  EXPECT_EQ(w.GetPosition().x, 5.0f);
}

TEST(NaviChar, EmptyMeshReadsNoCell) {
  NaviMesh empty;
  NaviChar w;
  w.SetMesh(&empty, P(1, 2, 3), nullptr);
  EXPECT_EQ(w.GetCell(), nullptr);
  EXPECT_EQ(w.GetPosition().y, 2.0f);
  w.MoveTo(P(5, 0, 5), nullptr);
  EXPECT_FALSE(w.IsFollowing());
  w.MoveToRandomCell();
  w.SetVelocity(1, 0, 1);
  w.Update(1.0f);
  w.SetPosition(P(7, 0, 7));
  EXPECT_EQ(w.MoveAwayFrom(P(0, 0, 0)).x, 7.0f);
  EXPECT_FALSE(w.IsFollowing());
}
