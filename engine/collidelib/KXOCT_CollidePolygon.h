// The collision core's polygons (KXOCT_Collider) and the closest-point
// questions asked of them: segment, line, perimeter, and whether the unit
// sphere already touches one.
#pragma once

#include <vector>

#include "KXOCT_CollideRay.h"

struct CollisionVertex {
  float u = 0, v = 0;  // the polygon's planar projection (ProjectToPlane)
  Vector Position;
  float Extra[4] = {};  // carried for callers; the core never reads them
};

class KXOCT_Collider {
 public:
  KXOCT_Collider() = default;
  // A triangle; its plane's origin is a and its vector (b - a) x (c - b).
  KXOCT_Collider(const Vector& a, const Vector& b, const Vector& c);

  // Sets each vertex's (u, v) from the two axes across the normal's largest
  // component (ties to x, then y), scaled by a and -b.
  void ProjectToPlane(float a, float b);

  // True when the sweep can use the polygon: at least three finite vertices,
  // no zero-length edge and a non-zero normal.
  bool IsUsable() const;

  std::vector<CollisionVertex> Vertices;
  CollisionRay Plane;  // front side: the side the normal points to
};

// The point of segment a-b nearest to p; inside is false when an end point.
Vector ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, bool* inside);
// The point of the unbounded line through a and b nearest to p.
Vector ClosestPointOnLine(const Vector& a, const Vector& b, const Vector& p);

// The perimeter point nearest p, edges taken from the last vertex to the
// first, then each vertex to the next; a later edge must be strictly nearer.
// edge receives the winning edge's number k (from vertex k - 1 to vertex k)
// when not null.
Vector NearestPerimeterPoint(const KXOCT_Collider& polygon, const Vector& p, bool* inside,
                             int* edge = nullptr);

// Whether the foot point p of the polygon's plane lies inside the polygon,
// edges counted only beyond +-tolerance.
bool IsInsidePolygon(const KXOCT_Collider& polygon, const Vector& p, float tolerance);

// Whether the unit sphere at centre already reaches into the polygon; point
// receives where.
bool SphereTouchesPolygon(const KXOCT_Collider& polygon, const Vector& centre, Vector* point);

// The distance t along ray's unit vector at which it enters the unit sphere
// around centre; false (t = 0) when it misses.
bool IntersectUnitSphere(const Vector& centre, const CollisionRay& ray, float* t);
