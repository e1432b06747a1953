// The sweep of the unit sphere: face, edge and vertex contacts, the
// tolerances at the plane, merged planes and degenerate polygons.
#include <limits>

#include "collide_fixture.h"

namespace {

using CollideSweep = CollideTest;

TEST_F(CollideSweep, RestingOnAFloorAndMovingAlongItHitsNothing) {
  polygons_ = {Floor()};
  // The centre is exactly one radius above the plane and the move has no part into it, so touching
  // alone must not count as a hit. Otherwise a resting sphere could not move along its floor.
  EXPECT_TRUE(Sweep({0, 1, 0}, {5, 0, 0}).empty());
}

TEST_F(CollideSweep, FaceContactIsFoundAtTheDistanceToThePlane) {
  polygons_ = {Floor()};
  const auto hits = Sweep({0, 5, 0}, {0, -10, 0});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, kHitFace);
  // The centre stops one radius above the plane: 5 - 1 = 4.
  EXPECT_NEAR(hits[0].Distance, 4, 1e-5);
  ExpectVectorNear(hits[0].Plane.Unit(), {0, 1, 0}, 1e-6f);
}

// A grazing move (N.U = -0.1) with the sphere a hair into the plane: the
// face time is -10 x (1 - height).
TEST_F(CollideSweep, FaceContactSlightlyBehindThePlaneIsAcceptedOnlyWithinTwoEpsilon) {
  polygons_ = {Floor()};
  // The move has unit length (0.99 + 0.01 = 1).
  const Vector move(std::sqrt(0.99f), -0.1f, 0);
  const auto near = Sweep({0, 1 - 1e-6f, 0}, move);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].Kind, kHitFace);
  // Being 1e-6 too deep puts the contact 1e-6 / 0.1 = 1e-5 behind the start. Floats just below 1
  // are about 6e-8 apart, which the same division turns into 6e-7, hence the loose tolerance.
  EXPECT_NEAR(near[0].Distance, -1e-5, 2e-6);
  // Three times as deep, the contact lies 3e-5 back and is refused; such a shallow overlap is not
  // reported as embedded either.
  EXPECT_TRUE(Sweep({0, 1 - 3e-6f, 0}, move).empty());
}

TEST_F(CollideSweep, MovesAwayOrShortOfThePlaneHitNothing) {
  polygons_ = {Floor()};
  EXPECT_TRUE(Sweep({0, 5, 0}, {0, 3, 0}).empty());
  // The move ends at height 1.1, which is 0.1 short of contact.
  EXPECT_TRUE(Sweep({0, 5, 0}, {0, -3.9f, 0}).empty());
  EXPECT_TRUE(Sweep({0, -5, 0}, {0, 10, 0}).empty()) << "the back side never collides";
}

TEST_F(CollideSweep, EmbeddedSphereReportsItsPenetration) {
  polygons_ = {Floor()};
  const auto hits = Sweep({0, 0.25f, 0}, {1, -1, 0});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, kHitEmbedded);
  // Measured along the plane normal, 0.25 - 1 = -0.75, and not along the slanted move, which would
  // give about -1.06.
  EXPECT_NEAR(hits[0].Distance, -0.75f, 1e-6);
  ExpectVectorNear(hits[0].Plane.Origin(), {0, 0, 0}, 1e-6f);
}

// A roof ridge along z: falling onto it touches the edge between the slopes,
// where neither slope's face is met first.
TEST_F(CollideSweep, ConvexEdgeStopsTheSphereAsAnEdgeContact) {
  const Vector ridgeA(0, 0, -10), ridgeB(0, 0, 10);
  // The two triangles list the shared ridge in opposite orders, which makes both normals point up;
  // the assertions below guard that winding.
  polygons_ = {KXOCT_Collider({-10, -10, -10}, ridgeB, ridgeA),
               KXOCT_Collider(ridgeA, ridgeB, {10, -10, 10})};
  ASSERT_GT(polygons_[0].Plane.Unit().y, 0);
  ASSERT_GT(polygons_[1].Plane.Unit().y, 0);
  const auto hits = Sweep({0, 5, 0}, {0, -10, 0});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].Kind, kHitEdge);
  // The sphere reaches the plane of either slope at height 1.414, but the touching point then lies
  // across the ridge, outside that slope's triangle. The ridge itself is met at height 1, after 5
  // - 1 = 4.
  EXPECT_NEAR(hits[0].Distance, 4, 1e-4);
  ExpectVectorNear(hits[0].Plane.Unit(), {0, 1, 0}, 1e-4f);
}

// Falling past the tip of a flat triangle: the sphere meets the tip when its
// centre is sqrt(1 - 0.6^2) = 0.8 above it.
TEST_F(CollideSweep, TriangleTipIsAVertexContact) {
  polygons_ = {KXOCT_Collider({0, 0, 0}, {-4, 0, -1}, {-4, 0, 1})};
  ASSERT_GT(polygons_[0].Plane.Unit().y, 0);
  const auto hits = Sweep({0.6f, 5, 0}, {0, -10, 0});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, kHitVertex);
  EXPECT_NEAR(hits[0].Distance, 4.2f, 1e-5);
  // The tip is at the origin, so the centre at contact, (0.6, 0.8, 0), is itself the unit normal.
  ExpectVectorNear(hits[0].Plane.Unit(), {0.6f, 0.8f, 0}, 1e-5f);
}

TEST_F(CollideSweep, WallsOfACornerHitAtOnceGiveTwoHits) {
  polygons_ = {Facing({2, 0, 0}, {-1, 0, 0}, 50), Facing({0, 0, 2}, {0, 0, -1}, 50)};
  const auto hits = Sweep({0, 0, 0}, {3, 0, 3});
  // Both walls are met with the centre at (1, 0, 1). Equally near hits on different planes must
  // both survive, because the slide needs the two normals to find the crease.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Distance, std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(hits[1].Distance, std::sqrt(2.0f), 1e-5);
}

TEST_F(CollideSweep, TheSamePlaneTwiceIsKeptOnce) {
  polygons_ = {Floor(), Floor()};
  const auto hits = Sweep({0, 5, 0}, {0, -10, 0});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Polygon, &polygons_[0]);
}

TEST_F(CollideSweep, TheNearerOfTwoFloorsWins) {
  polygons_ = {Floor(-2), Floor(1)};
  const auto hits = Sweep({0, 5, 0}, {0, -10, 0});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Polygon, &polygons_[1]);
  // The upper floor is met after 5 - 1 - 1 = 3 and the lower one after 6; the farther hit is
  // dropped from the result.
  EXPECT_NEAR(hits[0].Distance, 3, 1e-5);
}

TEST_F(CollideSweep, ExcludedPolygonsAreIgnored) {
  polygons_ = {Floor()};
  // The list holds the polygon's address, so it is filled after polygons_ has its final contents.
  // The fixture empties it around each test, since the address dies with the polygons.
  CollisionCore().Excluded.push_back(&polygons_[0]);
  EXPECT_TRUE(Sweep({0, 5, 0}, {0, -10, 0}).empty());
}

TEST_F(CollideSweep, DegeneratePolygonsAndMovesGiveNoContact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Vector a, b, c;
  } cases[] = {
      {"zero-length edge", {0, 0, 0}, {0, 0, 0}, {1, 0, 1}},
      {"zero area", {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
      {"not-a-number corner", {-1, 0, -1}, {-1, 0, 1}, {nan, 0, 0}},
      {"infinite corner", {-1, 0, -1}, {-1, 0, 1}, {inf, 0, 0}},
  };
  for (const Case& c : cases) {
    polygons_ = {KXOCT_Collider(c.a, c.b, c.c)};
    // An embedded start and a fall are tried separately because they lead to different kinds of
    // hit on a sound polygon.
    EXPECT_TRUE(Sweep({0, 0.5f, 0}, {0, -1, 0}).empty()) << c.what << ", embedded start";
    EXPECT_TRUE(Sweep({0, 5, 0}, {0, -10, 0}).empty()) << c.what << ", falling onto it";
  }
  polygons_ = {Floor()};
  // The same start with a downward move would be reported as embedded, so it is the missing
  // direction that yields no hit.
  EXPECT_TRUE(Sweep({0, 0.5f, 0}, {0, 0, 0}).empty()) << "zero move";
  EXPECT_TRUE(Sweep({0, 5, 0}, {0, -inf, 0}).empty()) << "infinite move";
}

}  // namespace
