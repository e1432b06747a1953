// Collision polygons and the closest-point and touching tests on them.
#include "KXOCT_CollidePolygon.h"

#include <cmath>

// Builds collision triangles and answers the closest-point and containment questions the sweep
// asks about polygons. The plane's vector is left unnormalised, and the tests take its unit form
// from the ray's cache. SphereTouchesPolygon drops the centre onto the plane, tries
// IsInsidePolygon, and falls back to NearestPerimeterPoint, which runs ClosestPointOnSegment over
// the edges.
KXOCT_Collider::KXOCT_Collider(const Vector& a, const Vector& b, const Vector& c) {
  Vertices.resize(3);
  Vertices[0].Position = a;
  Vertices[1].Position = b;
  Vertices[2].Position = c;
  Plane = CollisionRay(a, (b - a).Cross(c - b));
}

void KXOCT_Collider::ProjectToPlane(float a, float b) {
  const Vector& n = Plane.GetVector();
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  for (CollisionVertex& v : Vertices) {
    const Vector& p = v.Position;
    if (ax >= ay && ax >= az) {
      v.u = a * p.z;
      v.v = -b * p.y;
    } else if (ay >= az) {
      v.u = a * p.x;
      v.v = -b * p.z;
    } else {
      v.u = a * p.x;
      v.v = -b * p.y;
    }
  }
}

bool KXOCT_Collider::IsUsable() const {
  const size_t n = Vertices.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    const Vector& p = Vertices[i].Position;
    if (!p.IsFinite() || p == Vertices[(i + 1) % n].Position) return false;
  }
  const Vector& normal = Plane.GetVector();
  // Corners on one line give a zero cross product, and finite corners can still overflow it, so
  // both cases are rejected here.
  return normal.IsFinite() && normal.Length() > 0 && Plane.Unit().IsFinite();
}

Vector ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, bool* inside) {
  const Vector ab = b - a;
  const float length = ab.Length();
  const Vector unit = ab.Unit();
  // As unit has length 1, t is a distance from a. For a segment of length 4, t = 5 gives b, while
  // exactly 0 or 4 still counts as inside.
  const float t = (p - a).Dot(unit);
  if (t < 0) {
    *inside = false;
    return a;
  }
  if (t > length) {
    *inside = false;
    return b;
  }
  *inside = true;
  return a + unit * t;
}

Vector ClosestPointOnLine(const Vector& a, const Vector& b, const Vector& p) {
  const Vector unit = (b - a).Unit();
  return a + unit * (p - a).Dot(unit);
}

Vector NearestPerimeterPoint(const KXOCT_Collider& polygon, const Vector& p, bool* inside,
                             int* edge) {
  const auto& v = polygon.Vertices;
  const int n = (int)v.size();
  Vector best;
  float bestDistance = 0;
  *inside = false;
  for (int k = 0; k < n; ++k) {
    bool onEdge = false;
    const Vector q =
        ClosestPointOnSegment(v[(k + n - 1) % n].Position, v[k].Position, p, &onEdge);
    const float distance = q.Distance(p);
    if (k == 0 || distance < bestDistance) {
      best = q;
      bestDistance = distance;
      *inside = onEdge;
      if (edge) *edge = k;
    }
  }
  return best;
}

bool IsInsidePolygon(const KXOCT_Collider& polygon, const Vector& p, float tolerance) {
  const auto& v = polygon.Vertices;
  const size_t n = v.size();
  const Vector& normal = polygon.Plane.Unit();
  int front = 0, back = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector& a = v[i].Position;
    // This lies in the plane, perpendicular to the edge and as long as it, so s is the distance
    // from the edge's line times the edge length: 0.5 away from an edge of length 4 gives 2.
    const Vector e = (v[(i + 1) % n].Position - a).Cross(normal);
    const float s = p.Dot(e) - a.Dot(e);
    if (s > tolerance) ++front;
    if (s < -tolerance) ++back;
  }
  // Being on one side of all edges is enough, so either winding works, but the polygon must be
  // convex.
  return front == 0 || back == 0;
}

bool SphereTouchesPolygon(const KXOCT_Collider& polygon, const Vector& centre, Vector* point) {
  const float t = polygon.Plane.SignedDistance(centre);
  // Only the front is bounded here; FindContact turns away centres on or behind the plane before
  // it calls this.
  if (t > 1 - kCollideEpsilon) return false;
  const Vector foot = centre - polygon.Plane.Unit() * t;
  if (IsInsidePolygon(polygon, foot, 0)) {
    *point = foot;
    return true;
  }
  bool inside = false;
  *point = NearestPerimeterPoint(polygon, foot, &inside);
  return point->Distance(centre) <= 1 - kCollideEpsilon;
}

bool IntersectUnitSphere(const Vector& centre, const CollisionRay& ray, float* t) {
  const Vector q = centre - ray.Origin();
  const float c = q.Length();
  const float v = q.Dot(ray.Unit());
  // The bracket is the squared distance from centre to the ray's line. With centre 5 straight
  // ahead, d = 1 and t = 5 - 1 = 4; t is negative once the entry lies behind the origin.
  const float d = 1 - (c * c - v * v);
  if (d < 0) {
    *t = 0;
    return false;
  }
  *t = v - std::sqrt(d);
  return true;
}
