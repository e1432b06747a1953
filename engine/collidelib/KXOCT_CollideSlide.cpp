// The sliding move and the single trace of an ellipsoid, run as sweeps of
// the unit sphere in ellipse space.
#include <cmath>

#include "KXOCT_CollideInternal.h"

namespace {

constexpr int kMaxSlidePasses = 10;
constexpr float kPushOutFactor = 1.1f;  // an embedded sphere leaves with some room
constexpr float kFloorNormalY = 0.8f;   // steeper contacts do not count as standing

// The move slid along two planes at once: along |n2 x n1| taken component by
// component, scaled by the move; zero when the planes are parallel.
Vector SlideAlongCrease(const std::vector<CollisionHit>& hits, const Vector& move) {
  const Vector unitMove = move.Unit();
  size_t first = 0, second = 0;
  float smallest = 2.0f;
  for (size_t i = 0; i < hits.size(); ++i) {
    const float d = hits[i].Plane.Unit().Dot(unitMove);
    if (d < smallest) {
      smallest = d;
      first = i;
    }
  }
  smallest = 2.0f;
  for (size_t i = 0; i < hits.size(); ++i) {
    if (i == first) continue;
    const float d = hits[i].Plane.Unit().Dot(unitMove);
    if (d < smallest) {
      smallest = d;
      second = i;
    }
  }
  const Vector c = hits[second].Plane.Unit().Cross(hits[first].Plane.Unit());
  const Vector d = Vector(std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)).Scale(move);
  CollisionCore().Excluded.push_back(hits[first].Polygon);
  CollisionCore().Excluded.push_back(hits[second].Polygon);
  if (d.Length() == 0) return Vector();
  const Vector unit = d.Unit();
  return unit * unit.Dot(move);
}

}  // namespace

Vector SlideSphere(const Vector& radii, const std::vector<KXOCT_Collider>& colliders,
                   const CollisionRay& move, Vector* finalMove, bool slide, bool* free) {
  const Matrix3 toEllipse = Matrix3::Diagonal(radii.Reciprocal(1.0f));
  const Matrix3 toWorld = Matrix3::Diagonal(radii);
  Vector position = toEllipse * move.Origin();
  const Vector given = toEllipse * move.GetVector();
  Vector current = given;
  CollisionCore().Excluded.clear();

  for (int pass = 0; pass < kMaxSlidePasses; ++pass) {
    const CollisionRay ray(position, current);
    if (!(ray.Length() > kCollideEpsilon)) break;
    const std::vector<CollisionHit> hits = SweepSphere(colliders, ray);
    CollisionCore().Excluded.clear();
    if (hits.empty()) {
      position += current;
      break;
    }
    const CollisionHit& first = hits[0];
    if (first.Kind == kHitEmbedded) {
      const Vector normal = first.Plane.Unit();
      position = position - normal * (first.Distance * kPushOutFactor);
      if (normal.y > kFloorNormalY) *free = false;
      continue;
    }
    // The move keeps its full length after a contact: the slid part is
    // taken from the whole move, not from what remained of it.
    position += ray.Unit() * first.Distance;
    *free = false;
    Vector next;
    if (hits.size() >= 2) {
      next = SlideAlongCrease(hits, current);
    } else {
      next = first.Plane.Project(position + current) - first.Plane.Project(position);
      CollisionCore().Excluded.push_back(first.Polygon);
    }
    if (slide && next.Dot(given) < 0) next = Vector();
    current = next;
  }
  *finalMove = toWorld * current;
  return toWorld * position;
}

Vector TraceSphere(const Vector& radii, const std::vector<KXOCT_Collider>& colliders,
                   const CollisionRay& move, bool* hit, Vector* normal) {
  const Matrix3 toEllipse = Matrix3::Diagonal(radii.Reciprocal(1.0f));
  const Matrix3 toWorld = Matrix3::Diagonal(radii);
  const CollisionRay ray(toEllipse * move.Origin(), toEllipse * move.GetVector());
  CollisionCore().Excluded.clear();
  const std::vector<CollisionHit> hits = SweepSphere(colliders, ray);
  Vector position = ray.End();
  *hit = false;
  if (!hits.empty() && hits[0].Distance < ray.Length()) {
    position = ray.PointAt(hits[0].Distance);
    *hit = true;
    *normal = hits[0].Plane.Unit();
  }
  return toWorld * position;
}
