// The convex collision primitives: planes, segments against boxes,
// half-spaces, polytopes, triangles and spheres, boxes and the cylinder
// sweep, each checked on hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../lib/scene_fixture.h"
#include "KXCL.h"
#include "KX_Math.h"

namespace {

// The tests here need no scene or device: a case builds its planes, boxes and segments on the
// stack, calls one KXCL function and compares the returned code and the outputs with hand-worked
// numbers. Ray distances are in world units along the segment, while the cylinder sweep reports a
// fraction of the move. Outputs are often preset to a value such as -1, so that a call which
// leaves them alone can be told from one that writes them.
class ConvexPrimitives : public ::testing::Test {
 protected:
  void SetUp() override { KX_InitializeMath(); }
};

// Drops the result of KXCL_RayFromPoints, so equal points would give a ray of length 0 without a
// word; the test of that case calls the function directly. Both vectors must hold three values.
KXCL_Ray Ray(std::vector<float> a, std::vector<float> b) {
  KXCL_Ray ray;
  KXCL_RayFromPoints(&ray, a.data(), b.data());
  return ray;
}

TEST_F(ConvexPrimitives, PlaneFromPointsIsUnitAndRejectsDegenerateTriangles) {
  // With a and b, "same" repeats a corner and "line" lies on the line through them; either way the
  // cross product is zero and there is no normal to scale to length 1.
  const float a[] = {0, 2, 0}, b[] = {0, 2, 5}, c[] = {3, 2, 0}, same[] = {0, 2, 0},
              line[] = {0, 2, 9};
  KXCL_Plane p;
  ASSERT_EQ(KXCL_PlaneFromPoints(&p, a, b, c), 1);
  EXPECT_FLOAT_EQ(p.Normal[1], 1);  // (b - a) x (c - a) = (0, 15, 0)
  EXPECT_FLOAT_EQ(p.D, 2);
  const float above[] = {7, 5, -1};
  // The distance is normal · point - D, here 5 - 2 = 3, so D is subtracted and is positive for a
  // plane lying along its normal from the origin.
  EXPECT_FLOAT_EQ(KXCL_DistanceToPlane(above, &p), 3);
  EXPECT_EQ(KXCL_PlaneFromPoints(&p, a, same, c), 0);
  EXPECT_EQ(KXCL_PlaneFromPoints(&p, a, b, line), 0);
}

TEST_F(ConvexPrimitives, SegmentAgainstPlane) {
  const KXCL_Plane floor = {{0, 1, 0}, 0};
  float t = -1;
  // The segment is 4 long and meets y = 0 after 3 units, so t is a distance and not a fraction of
  // the segment.
  KXCL_Ray ray = Ray({0, 3, 0}, {0, -1, 0});
  EXPECT_EQ(KXCL_RayIntersectsPlane(&ray, &floor, &t), 1);
  EXPECT_FLOAT_EQ(t, 3);
  // Now only 2 long, so the plane at distance 3 lies beyond its end.
  ray = Ray({0, 3, 0}, {0, 1, 0});
  EXPECT_EQ(KXCL_RayIntersectsPlane(&ray, &floor, &t), 0);
  EXPECT_FLOAT_EQ(t, 3) << "written even beyond the end";
  ray = Ray({0, 3, 0}, {5, 3, 0});
  // Put back to -1, because t still holds 3 from the calls above and the check below must show
  // that a parallel segment writes nothing.
  t = -1;
  EXPECT_EQ(KXCL_RayIntersectsPlane(&ray, &floor, &t), 0);
  EXPECT_EQ(t, -1) << "parallel: t untouched";
}

TEST_F(ConvexPrimitives, RayFromEqualPointsFailsAndClipShortens) {
  KXCL_Ray ray;
  const float p[] = {1, 2, 3};
  // Equal points give no direction. The call returns 0 but still fills the ray with a zero length
  // and direction, so a caller that ignores the result reads defined values.
  EXPECT_EQ(KXCL_RayFromPoints(&ray, p, p), 0);
  EXPECT_EQ(ray.Length, 0);
  EXPECT_EQ(ray.Direction[0], 0);
  ray = Ray({1, 0, 0}, {1, 0, 10});
  KXCL_Ray clipped;
  // Cuts the 10-unit segment to 4 units: the end moves from z = 10 to z = 4, the length follows it
  // and the start stays.
  KXCL_RayClip(&ray, &clipped, 4);
  EXPECT_FLOAT_EQ(clipped.End[2], 4);
  EXPECT_FLOAT_EQ(clipped.Length, 4);
  EXPECT_FLOAT_EQ(clipped.Start[0], 1);
}

TEST_F(ConvexPrimitives, SegmentAgainstBoxCodes) {
  const KXCL_ExtentBox box = {{0, 0, 0}, {1, 1, 1}};
  // The codes are sums of bits: 1 the segment meets the box, 2 its start is inside, 4 its end is
  // inside, 8 it is wholly inside. Leaving is 1 + 2 = 3, entering 1 + 4 = 5, wholly inside 15. t
  // is the distance to the entry, 0 when the start is already inside.
  struct Case {
    const char* what;
    std::vector<float> a, b;
    int32_t code;
    float t;
  } cases[] = {
      {"wholly inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, 15, 0},
      {"leaves", {0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 3, 0},
      {"enters", {-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 5, 1},
      {"passes through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1, 1},
      {"misses above", {-1, 2, 0.5f}, {2, 2, 0.5f}, 0, -1},
      // x slab crossed at 0.71-2.12, z slab at 2.83-4.24: entry and exit are
      // never compared, so the corner counts as met.
      {"past a corner", {-0.5f, 0.5f, 3}, {3, 0.5f, -0.5f}, 1, 2 * std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    KXCL_Ray ray = Ray(c.a, c.b);
    // The miss row expects this -1 back: without a hit, t is left as it was.
    float t = -1;
    EXPECT_EQ(KXCL_RayIntersectsBox(&box, &ray, &t), c.code) << c.what;
    EXPECT_NEAR(t, c.t, 1e-5) << c.what;
  }
}

TEST_F(ConvexPrimitives, SegmentAgainstHalfSpaceCodes) {
  // The inside is the side the normal points away from, where normal · point <= D. The codes use
  // the same bits as for the box, but the distance differs: it runs to the crossing, or is the
  // whole length for a segment that stays inside. From y = -2 to y = 4 the crossing at y = 1 is 3
  // units away; from 0 to -4 the answer is the length, 4.
  const KXCL_Plane below = {{0, 1, 0}, 1};  // y <= 1
  struct Case {
    std::vector<float> a, b;
    int32_t code;
    float distance;
  } cases[] = {
      {{0, 3, 0}, {0, 5, 0}, 0, -1},
      {{0, 0, 0}, {0, -4, 0}, 15, 4},
      {{0, -2, 0}, {0, 4, 0}, 3, 3},
      {{0, 4, 0}, {0, -2, 0}, 5, 3},
  };
  for (const Case& c : cases) {
    KXCL_Ray ray = Ray(c.a, c.b);
    float distance = -1;
    EXPECT_EQ(KXCL_HalfSpaceContainsRay(&below, &ray, &distance), c.code) << c.a[1];
    EXPECT_FLOAT_EQ(distance, c.distance) << c.a[1];
  }
}

TEST_F(ConvexPrimitives, SegmentAgainstPolytopeMarksTheEntryPlanes) {
  // Each normal points outward, so the cube is where normal · point <= D holds for all six planes.
  // {-1, 0, 0} with D = 0 therefore means x >= 0.
  std::vector<KXCL_Plane> cube = {{{1, 0, 0}, 1},  {{-1, 0, 0}, 0}, {{0, 1, 0}, 1},
                                  {{0, -1, 0}, 0}, {{0, 0, 1}, 1},  {{0, 0, -1}, 0}};
  // Holds only a pointer into the vector, so the vector must outlive it and must not grow while it
  // is in use.
  KXCL_Polytope polytope = {(int32_t)cube.size(), cube.data()};
  KXCL_Ray ray = Ray({-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
  float t = 0;
  uint32_t mask = 0;
  EXPECT_EQ(KXCL_RayIntersectsPolytope(&polytope, &ray, &t, &mask), 5);
  EXPECT_FLOAT_EQ(t, 1);
  // Bit i stands for plane i. The segment comes in from x = -1 through plane 1, x >= 0, after 1
  // unit.
  EXPECT_EQ(mask, 1u << 1);
  // At y = 5 both ends lie outside plane 2, y <= 1, which alone rules out a hit.
  ray = Ray({-1, 5, 0.5f}, {0.5f, 5, 0.5f});
  EXPECT_EQ(KXCL_RayIntersectsPolytope(&polytope, &ray, &t, &mask), 0);

  // Forty planes: entering through planes 31 and 35 sets only bit 31.
  std::vector<KXCL_Plane> many(40, KXCL_Plane{{1, 0, 0}, 100});
  // The other 38 planes say x <= 100 and hold the whole segment, so these two are the only ones it
  // enters through.
  many[31] = many[35] = KXCL_Plane{{-1, 0, 0}, 0};
  polytope = {(int32_t)many.size(), many.data()};
  ray = Ray({-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
  EXPECT_EQ(KXCL_RayIntersectsPolytope(&polytope, &ray, &t, &mask), 5);
  // The mask has 32 bits. A shift by 35 is undefined in C++, and on processors that take the count
  // modulo 32 it would set bit 3 and blame the wrong plane.
  EXPECT_EQ(mask, 1u << 31);
}

TEST_F(ConvexPrimitives, SegmentAgainstTriangle) {
  const float a[] = {0, 0, 0}, b[] = {1, 0, 0}, c[] = {0, 0, 1};
  const float wa[] = {0, 0, 0}, wb[] = {0, 1, 0}, wc[] = {0, 0, 1};  // in the x = 0 plane
  const float line[] = {2, 0, 0};
  // The first triangle covers x + z <= 1 in the plane y = 0: the point (0.2, 0.2) sums to 0.4 and
  // is inside, (0.6, 0.6) sums to 1.2 and is outside. The x-facing rows use a triangle that
  // shrinks to a line when seen along y or z. The degenerate row aims straight at the line its
  // corners lie on, and still must not hit.
  struct Case {
    const char* what;
    const float *p, *q, *r;
    std::vector<float> from, to;
    int32_t result;
  } cases[] = {
      {"through the face", a, b, c, {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, 1},
      {"past the long edge", a, b, c, {0.6f, 1, 0.6f}, {0.6f, -1, 0.6f}, 0},
      {"short of the face", a, b, c, {0.2f, 3, 0.2f}, {0.2f, 1, 0.2f}, 0},
      {"x-facing triangle", wa, wb, wc, {-1, 0.3f, 0.3f}, {1, 0.3f, 0.3f}, 1},
      {"x-facing, outside", wa, wb, wc, {-1, -0.1f, 0.3f}, {1, -0.1f, 0.3f}, 0},
      {"degenerate", a, b, line, {0.2f, 1, 0}, {0.2f, -1, 0}, 0},
  };
  for (const Case& k : cases) {
    KXCL_Ray ray = Ray(k.from, k.to);
    float t = 0;
    EXPECT_EQ(KXCL_RayIntersectsTriangle(&ray, k.p, k.q, k.r, &t), k.result) << k.what;
    // A distance is expected only for hits, and both hit rows start 1 unit from their plane.
    if (k.result) {
      EXPECT_NEAR(t, 1, 1e-6) << k.what;
    }
  }
}

TEST_F(ConvexPrimitives, SegmentAgainstSphereGivesEntryOrFromInsideTheExit) {
  float t = 0;
  KXCL_Ray ray = Ray({-5, 0, 0}, {5, 0, 0});
  EXPECT_EQ(KXCL_RayIntersectsSphere(&ray, 0, 0, 0, 1, &t), 1);
  // The near side of the unit sphere is at x = -1, 4 units from the start at -5.
  EXPECT_FLOAT_EQ(t, 4);
  // From the centre the near crossing lies behind the start, so the far one at distance 1 is
  // reported.
  ray = Ray({0, 0, 0}, {5, 0, 0});
  EXPECT_EQ(KXCL_RayIntersectsSphere(&ray, 0, 0, 0, 1, &t), 1);
  EXPECT_FLOAT_EQ(t, 1);
  ray = Ray({-5, 2, 0}, {5, 2, 0});
  EXPECT_EQ(KXCL_RayIntersectsSphere(&ray, 0, 0, 0, 1, &t), 0);
  // Both crossings lie behind the start, at distances -6 and -4, so neither counts.
  ray = Ray({5, 0, 0}, {9, 0, 0});
  EXPECT_EQ(KXCL_RayIntersectsSphere(&ray, 0, 0, 0, 1, &t), 0) << "sphere behind the start";
}

TEST_F(ConvexPrimitives, BoxesOverlapMergeAndCylinderBoxes) {
  const KXCL_CentreBox unit = {{0, 0, 0}, {1, 1, 1}};
  KXCL_CentreBox other = {{2, 0, 0}, {1, 1, 1}};
  // The centres are 2 apart and the half sizes add up to 2. Equality is no overlap; at 1.9 the
  // boxes do overlap.
  EXPECT_EQ(KXCL_BoxesOverlap(&unit, &other), 0) << "touching";
  other.Centre[0] = 1.9f;
  EXPECT_EQ(KXCL_BoxesOverlap(&unit, &other), 1);

  other.Centre[0] = 3;
  KXCL_CentreBox merged;
  // Along x the boxes span -1 to 1 and 2 to 4. The merged box spans -1 to 4, which gives centre
  // 1.5 and half size 2.5, with the gap between them included.
  KXCL_MergeBoxes(&unit, &other, &merged);
  EXPECT_FLOAT_EQ(merged.Centre[0], 1.5f);
  EXPECT_FLOAT_EQ(merged.Half[0], 2.5f);
  EXPECT_FLOAT_EQ(merged.Half[1], 1);

  // The -1 and 3 are heights relative to the centre's y of 2, so the cylinder runs from y = 1 to y
  // = 5 and its box has centre 3 and half height 2. The last value, 2, is the radius and becomes
  // the half size in x.
  const KXCL_Cylinder cylinder = {{1, 2, 3}, -1, 3, 2};
  KXCL_CentreBox box;
  KXCL_BoxFromCylinder(&cylinder, &box);
  EXPECT_FLOAT_EQ(box.Centre[1], 3);
  EXPECT_FLOAT_EQ(box.Half[0], 2);
  EXPECT_FLOAT_EQ(box.Half[1], 2);

  const float start[] = {0, 0, 0}, end[] = {4, 0, 0};
  // Along x the path 0 to 4 grows by the radius to -2 to 6. The cylinder is placed at start and
  // end and its own centre is not added: the box's middle height is 0 + (-1 + 3) / 2 = 1, not 3.
  KXCL_CreateMovementBox(start, end, &cylinder, &box);
  EXPECT_FLOAT_EQ(box.Centre[0], 2);
  EXPECT_FLOAT_EQ(box.Half[0], 4);
  EXPECT_FLOAT_EQ(box.Centre[1], 1);
}

TEST_F(ConvexPrimitives, CylinderSweep) {
  const KXCL_Cylinder fixed = {{0, 0, 0}, 0, 2, 1};
  const KXCL_Cylinder mover = {{0, 0, 0}, 0, 2, 1};
  // t is the fraction of the move made before contact. From the side, the centres are 5 apart and
  // the radii add up to 2, so contact comes at 3 / 5 = 0.6. Cylinders that already overlap may
  // still move apart, or a mover could never get free. In the last row t is 0 but the end stays at
  // the point asked for, so a caller must look at the result or t and not at the end alone.
  struct Case {
    const char* what;
    std::vector<float> start, end;
    int32_t result;
    float t;
    std::vector<float> endAfter, normal;
  } cases[] = {
      // |d + m t| = 2 at t = 0.6; reported 0.001 early.
      {"from the side", {-5, 0, 0}, {0, 0, 0}, 1, 0.599f, {-5 + 5 * 0.599f, 0, 0}, {-1, 0, 0}},
      {"landing on top", {0, 5, 0}, {0, 0, 0}, 1, 0.599f, {0, 5 - 5 * 0.599f, 0}, {0, 1, 0}},
      {"passing above", {-5, 3, 0}, {5, 3, 0}, 0, 1, {5, 3, 0}, {}},
      {"overlapping, moving away", {-1.5f, 0, 0}, {-3, 0, 0}, 0, 1, {-3, 0, 0}, {}},
      {"overlapping, moving closer", {-1.5f, 0, 0}, {0, 0, 0}, 1, 0, {0, 0, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    // A copy, because the call pulls the end back to the point of contact.
    float end[3] = {c.end[0], c.end[1], c.end[2]};
    float normal[3] = {9, 9, 9}, t = -1;
    EXPECT_EQ(KXCL_RayCheckCylinder(c.start.data(), end, &fixed, &mover, normal, &t), c.result)
        << c.what;
    EXPECT_NEAR(t, c.t, 1e-5) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(end[i], c.endAfter[i], 1e-4) << c.what;
    // The rows without a hit list no normal, so this loop runs zero times for them and the normal
    // is left unchecked.
    for (size_t i = 0; i < c.normal.size(); ++i) EXPECT_NEAR(normal[i], c.normal[i], 1e-6) << c.what;
  }
}

TEST_F(ConvexPrimitives, TransformedPlaneKeepsItsPointsOnIt) {
  const KXCL_Plane plane = {{0, 0.6f, 0.8f}, 2};
  KX_Matrix rotate, move, both;
  KX_MatrixRotate(rotate, 30, 45, 60);
  KX_MatrixTranslate(move, 3, -4, 5);
  // The order of the two transforms doesn't matter to the test, since the points below go through
  // the same product. What matters is that neither scales, so distances to the plane are kept.
  KXVIRT_MatrixMultiply(move, rotate, both);
  KXCL_Plane moved;
  KXCL_TransformPlane(&plane, &moved, both);
  // Points on, behind and before the plane, taken through the matrix.
  const float points[][3] = {{1, 2, 1}, {0, 0, 0}, {4, 4, 4}};
  for (const auto& p : points) {
    float q[3];
    // Points are row vectors, with the translation in elements 12 to 14. The three points start at
    // distances 0, -2 and 3.6 from the plane, for example 0.6 * 4 + 0.8 * 4 - 2 = 3.6, and must
    // keep sign and size.
    for (int j = 0; j < 3; ++j) q[j] = p[0] * both[j] + p[1] * both[4 + j] + p[2] * both[8 + j] + both[12 + j];
    EXPECT_NEAR(KXCL_DistanceToPlane(q, &moved), KXCL_DistanceToPlane(p, &plane), 1e-4);
  }
}

}  // namespace

namespace {

class ConvexPrimitivesPolytope : public SceneTest {};

// The unit cube [0, 1]^3 as twelve outward-facing triangles.
SegmentShape Cube() {
  SegmentShape s;
  // The bits of a vertex's index are its coordinates: bit 0 is x, bit 1 y, bit 2 z, so vertex 5 is
  // (1, 0, 1). The face list relies on this numbering.
  for (int i = 0; i < 8; ++i) s.vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  // Each side as two triangles wound so that (b - a) x (c - a) points out.
  s.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
             {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  return s;
}

TEST_F(ConvexPrimitivesPolytope, CubeGivesSixPlanesAndHoldsItsInside) {
  SegmentShape cube = Cube();
  // A face whose corners lie on one line makes no plane and adds none.
  cube.faces.push_back({0, 1, 1});
  // The empty second segment is there for the check near the end that a segment without faces
  // gives no polytope.
  KX_Object* object = BuildObject({cube, {}});
  KXCL_Polytope* polytope = KXCL_CreatePolytope(object, 0);
  ASSERT_NE(polytope, nullptr);
  // The two triangles of a side lie in one plane, which is kept once: twelve triangles give six
  // planes.
  EXPECT_EQ(polytope->NumPlanes, 6);
  const float inside[] = {0.5f, 0.5f, 0.5f}, outside[] = {1.5f, 0.5f, 0.5f};
  for (int i = 0; i < polytope->NumPlanes; ++i) {
    EXPECT_LT(KXCL_DistanceToPlane(inside, &polytope->Planes[i]), 0) << i;
  }
  KXCL_Ray ray = Ray({0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f});
  float t = 0;
  uint32_t mask = 0;
  EXPECT_EQ(KXCL_RayIntersectsPolytope(polytope, &ray, &t, &mask), 15);

  // Moved ten units along x, the cube's inside moves with it.
  KX_Matrix move;
  KX_MatrixTranslate(move, 10, 0, 0);
  // Source and target are the same polytope, so the transform has to work in place.
  KXCL_TransformPolytope(polytope, polytope, move);
  ray = Ray({10.5f, 0.5f, 0.5f}, {10.6f, 0.5f, 0.5f});
  EXPECT_EQ(KXCL_RayIntersectsPolytope(polytope, &ray, &t, &mask), 15);
  // Before the move this segment would have entered the cube and ended inside it. A result of 0
  // shows that the old place is empty.
  ray = Ray({outside[0], outside[1], outside[2]}, {0.6f, 0.5f, 0.5f});
  EXPECT_EQ(KXCL_RayIntersectsPolytope(polytope, &ray, &t, &mask), 0);

  EXPECT_EQ(KXCL_CreatePolytope(object, 1), nullptr) << "a segment without faces";
  EXPECT_EQ(KXCL_CreatePolytope(object, 2), nullptr) << "no such segment";
  KXCL_FreePolytope(polytope);
  KX_FreeObject(object);
}

}  // namespace
