// The sliding move and the single trace: ellipse space, push-out of an
// embedded sphere, sliding along one plane and along the crease of two, and
// slides that end in closed geometry.
#include "collide_fixture.h"

namespace {

using CollideSlide = CollideTest;

// The polygons of a world-space scene taken into the ellipse space of radii.
std::vector<KXOCT_Collider> ToEllipse(const std::vector<KXOCT_Collider>& world,
                                      const Vector& radii) {
  std::vector<KXOCT_Collider> out;
  const Vector inverse = radii.Reciprocal(1);
  for (const KXOCT_Collider& p : world)
    out.emplace_back(p.Vertices[0].Position.Scale(inverse), p.Vertices[1].Position.Scale(inverse),
                     p.Vertices[2].Position.Scale(inverse));
  return out;
}

// Every polygon lies at least `radius` units (in ellipse space) from centre.
void ExpectClear(const std::vector<KXOCT_Collider>& polygons, const Vector& centre) {
  for (const KXOCT_Collider& p : polygons)
    EXPECT_GE(p.Plane.SignedDistance(centre), 1 - 1e-3f) << "inside a wall";
}

TEST_F(CollideSlide, TallEllipsoidDroppedOnTheFloorStopsAtItsHalfHeight) {
  const Vector radii(1, 2, 1);
  polygons_ = ToEllipse({Floor()}, radii);
  bool hit = false;
  Vector normal(9, 9, 9);
  const Vector traced = TraceSphere(radii, polygons_, CollisionRay({0, 5, 0}, {0, -10, 0}), &hit, &normal);
  EXPECT_TRUE(hit);
  ExpectVectorNear(traced, {0, 2, 0}, 1e-5f);
  ExpectVectorNear(normal, {0, 1, 0}, 1e-6f);

  Vector move;
  bool free = true;
  const Vector slid =
      SlideSphere(radii, polygons_, CollisionRay({3, 5, 0}, {0, -10, 0}), &move, true, &free);
  ExpectVectorNear(slid, {3, 2, 0}, 1e-5f);
  EXPECT_FALSE(free);
}

// A wall at 45 degrees in world space; with radii (1, 2, 1) its normal in
// ellipse space leans as (1, 2, 0).
TEST_F(CollideSlide, TraceNormalIsInEllipseSpace) {
  const Vector radii(1, 2, 1);
  polygons_ = ToEllipse({Facing({0, 0, 0}, {1, 1, 0}, 50)}, radii);
  bool hit = false;
  Vector normal;
  TraceSphere(radii, polygons_, CollisionRay({5, 5, 0}, {-10, -10, 0}), &hit, &normal);
  ASSERT_TRUE(hit);
  ExpectVectorNear(normal, Vector(1, 2, 0).Unit(), 1e-5f);
}

TEST_F(CollideSlide, TraceWithNothingInTheWayMovesTheWholeWay) {
  bool hit = true;
  Vector normal(7, 7, 7);
  const Vector end = TraceSphere({1, 1, 1}, polygons_, CollisionRay({1, 2, 3}, {4, 5, 6}), &hit, &normal);
  EXPECT_FALSE(hit);
  ExpectVectorNear(end, {5, 7, 9}, 1e-6f);
  ExpectVectorNear(normal, {7, 7, 7}, 0);
}

TEST_F(CollideSlide, EmbeddedSphereIsPushedOutByATenthMoreThanItsPenetration) {
  polygons_ = {Floor()};
  Vector move;
  bool free = true;
  // Penetration 0.5; the move dips into the floor, so the sweep sees it.
  const Vector end =
      SlideSphere({1, 1, 1}, polygons_, CollisionRay({0, 0.5f, 0}, {2, -0.01f, 0}), &move, true, &free);
  EXPECT_FALSE(free) << "a floor-like embedded contact counts as standing";
  // Pushed up by 0.55 to 1.05; the rest of the move is then free.
  ExpectVectorNear(end, {2, 1.05f - 0.01f, 0}, 1e-5f);
}

TEST_F(CollideSlide, SteepEmbeddedContactLeavesTheFreeFlag) {
  polygons_ = {Facing({0, 0, 0}, {1, 0, 0}, 50)};
  Vector move;
  bool free = true;
  const Vector end =
      SlideSphere({1, 1, 1}, polygons_, CollisionRay({0.5f, 0, 0}, {-0.01f, 0, 2}), &move, true, &free);
  EXPECT_TRUE(free);
  ExpectVectorNear(end, {1.05f - 0.01f, 0, 2}, 1e-5f);
}

// One wall: the move loses its component into the wall and keeps the rest;
// the move keeps its full length after the contact, so the sphere travels
// the whole along-wall component beyond the contact point.
TEST_F(CollideSlide, SlideAlongOneWallKeepsTheAlongWallPart) {
  polygons_ = {Facing({2, 0, 0}, {-1, 0, 0}, 50)};
  Vector move;
  bool free = true;
  const Vector end =
      SlideSphere({1, 1, 1}, polygons_, CollisionRay({0, 0, 0}, {2, 0, 2}), &move, true, &free);
  ExpectVectorNear(end, {1, 0, 1 + 2}, 1e-4f);
  ExpectVectorNear(move, {0, 0, 2}, 1e-4f);
  EXPECT_FALSE(free);
}

// Two walls hit together: the move follows |N2 x N1| component-wise, here
// the vertical crease of the corner.
TEST_F(CollideSlide, CornerHitFollowsTheCrease) {
  polygons_ = {Facing({2, 0, 0}, {-1, 0, 0}, 50), Facing({0, 0, 2}, {0, 0, -1}, 50)};
  Vector move;
  bool free = true;
  const Vector end =
      SlideSphere({1, 1, 1}, polygons_, CollisionRay({0, 0, 0}, {3, 2, 3}), &move, true, &free);
  ExpectVectorNear(end, {1, 2.0f / 3 + 2, 1}, 1e-4f);
  ExpectVectorNear(move, {0, 2, 0}, 1e-4f);
}

// Slid along wall A into wall B, the move turns back against the given one
// (from (4, 0, 0) to (2, 0, 2), then (2, 0, 2) - nB (nB . (2, 0, 2))): with
// the slide flag it stops there, without it carries on.
TEST_F(CollideSlide, SlideFlagStopsAMoveTurnedAgainstTheGivenOne) {
  const Vector nA = Vector(-1, 0, 1).Unit(), nB(-0.8f, 0, -0.6f);
  polygons_ = {Facing({3, 0, 0}, nA, 50), Facing({3.5f, 0, 1.5f}, nB, 50)};
  const Vector slidOnA(2, 0, 2);
  const Vector slidOnB = slidOnA - nB * nB.Dot(slidOnA);
  ASSERT_LT(slidOnB.Dot({4, 0, 0}), 0);
  for (bool slide : {true, false}) {
    Vector move;
    bool free = true;
    SlideSphere({1, 1, 1}, polygons_, CollisionRay({0, 0, 0}, {4, 0, 0}), &move, slide, &free);
    ExpectVectorNear(move, slide ? Vector() : slidOnB, 1e-4f);
  }
}

TEST_F(CollideSlide, SlidesEndInAVGrooveAndAClosedBox) {
  struct Case {
    const char* what;
    std::vector<KXOCT_Collider> polygons;
    Vector start, move;
  } cases[] = {
      {"V-groove",
       {Facing({-2, 0, 0}, {1, 1, 0}, 50), Facing({2, 0, 0}, {-1, 1, 0}, 50)},
       {0.3f, 6, 0.2f},
       {0.5f, -40, 3}},
      {"closed box",
       {Facing({-3, 0, 0}, {1, 0, 0}, 50), Facing({3, 0, 0}, {-1, 0, 0}, 50),
        Facing({0, -3, 0}, {0, 1, 0}, 50), Facing({0, 3, 0}, {0, -1, 0}, 50),
        Facing({0, 0, -3}, {0, 0, 1}, 50), Facing({0, 0, 3}, {0, 0, -1}, 50)},
       {0, 0, 0},
       {37, -23, 51}},
  };
  for (const Case& c : cases) {
    Vector move;
    bool free = true;
    const Vector end =
        SlideSphere({1, 1, 1}, c.polygons, CollisionRay(c.start, c.move), &move, false, &free);
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(end.IsFinite());
    EXPECT_FALSE(free);
    ExpectClear(c.polygons, end);
  }
}

}  // namespace
