// Polygon scenes for the collision core tests: triangles facing a chosen
// way, and a fixture that leaves the core's exclusion list empty.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KXOCT_CollideInternal.h"

// A triangle around centre whose plane normal points along normal, with its
// corners size away from the centre.
inline KXOCT_Collider Facing(const Vector& centre, const Vector& normal, float size) {
  const Vector n = normal.Unit();
  const Vector helper = std::fabs(n.x) < 0.9f ? Vector(1, 0, 0) : Vector(0, 1, 0);
  const Vector t1 = helper.Cross(n).Unit();
  const Vector t2 = n.Cross(t1);
  Vector corners[3];
  for (int i = 0; i < 3; ++i) {
    const float angle = (float)(M_PI / 2 + i * 2 * M_PI / 3);
    corners[i] = centre + (t1 * std::cos(angle) + t2 * std::sin(angle)) * size;
  }
  return KXOCT_Collider(corners[0], corners[1], corners[2]);
}

// A floor at height y facing up, large enough for every test move.
inline KXOCT_Collider Floor(float y = 0) { return Facing({0, y, 0}, {0, 1, 0}, 100); }

inline void ExpectVectorNear(const Vector& a, const Vector& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class CollideTest : public ::testing::Test {
 protected:
  void SetUp() override { CollisionCore().Excluded.clear(); }
  void TearDown() override { CollisionCore().Excluded.clear(); }

  std::vector<CollisionHit> Sweep(const Vector& origin, const Vector& move) {
    return SweepSphere(polygons_, CollisionRay(origin, move));
  }

  std::vector<KXOCT_Collider> polygons_;
};
