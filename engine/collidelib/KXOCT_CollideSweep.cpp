// The sweep: where the unit sphere moving along a ray first touches each
// polygon (face, edge, vertex or already embedded), keeping the earliest.
#include <cmath>

#include "KXOCT_CollideInternal.h"

namespace {

CollisionCoreState g_core;

// Contacts slightly behind the start still count, as for faces.
constexpr float kLatestPastContact = -2 * kCollideEpsilon;

bool IsExcluded(const KXOCT_Collider* polygon) {
  for (const KXOCT_Collider* p : g_core.Excluded)
    if (p == polygon) return true;
  return false;
}

// The sphere's first touch of the inside of edge a-b while moving along the
// unit move u. Accepted only where the sphere touches the polygon there and
// nowhere else: the touching point lies between the end points, its normal
// faces the polygon's side and every other vertex lies behind the tangent
// plane.
bool FindEdgeContact(const KXOCT_Collider& polygon, const Vector& a, const Vector& b,
                     const Vector& centre, const Vector& u, CollisionHit* hit) {
  const Vector e = (b - a).Unit();
  const Vector n = u.Cross(e).Unit();
  if (n.Length() == 0) return false;  // moving along the edge's line
  if (std::fabs(n.Dot(centre - a)) > 1 - kCollideEpsilon) return false;

  const Vector w = centre - a;
  const Vector wAcross = w - e * w.Dot(e);
  const Vector uAcross = u - e * u.Dot(e);
  const float qa = uAcross.Dot(uAcross);
  const float qb = 2 * wAcross.Dot(uAcross);
  const float qc = wAcross.Dot(wAcross) - 1;
  const float disc = qb * qb - 4 * qa * qc;
  if (qa == 0 || disc < 0) return false;
  const float s = (-qb - std::sqrt(disc)) / (2 * qa);
  if (s < kLatestPastContact) return false;

  const Vector atContact = centre + u * s;
  const float along = (atContact - a).Dot(e);
  if (along < 0 || along > (b - a).Length()) return false;
  const Vector touch = a + e * along;
  const CollisionRay tangent(touch, atContact - touch);
  if (polygon.Plane.Unit().Dot(tangent.GetVector()) < 0) return false;
  for (const CollisionVertex& v : polygon.Vertices) {
    if (v.Position == a || v.Position == b) continue;
    if (tangent.SignedDistance(v.Position) > kCollideEpsilon) return false;
  }
  hit->Polygon = &polygon;
  hit->Plane = tangent;
  hit->Distance = s;
  hit->Kind = kHitEdge;
  return true;
}

// The sphere's touch of vertex `index` while moving along u: valid when the
// sphere approaches it, it faces the polygon's side and both neighbours lie
// on or behind the contact plane.
bool FindVertexContact(const KXOCT_Collider& polygon, int index, const Vector& centre,
                       const Vector& move, const Vector& u, CollisionHit* hit) {
  const auto& v = polygon.Vertices;
  const int n = (int)v.size();
  const Vector q = v[index].Position;
  float t = 0;
  if (!IntersectUnitSphere(centre, CollisionRay(q, -u), &t)) return false;
  // A touch behind the start was passed long ago, not met on this move.
  if (t < kLatestPastContact) return false;
  const Vector spherePoint = q - u * t;
  const CollisionRay contact(q, centre - spherePoint);
  if (move.Dot(contact.GetVector()) > 0) return false;
  if (polygon.Plane.Unit().Dot(contact.GetVector()) < 0) return false;
  for (int neighbour : {(index + n - 1) % n, (index + 1) % n}) {
    const Vector& p = v[neighbour].Position;
    float distance = 0;
    if (contact.IntersectPlane(CollisionRay(p, -contact.GetVector()), &distance) &&
        distance > 0)
      return false;
  }
  hit->Polygon = &polygon;
  hit->Plane = contact;
  hit->Distance = t;
  hit->Kind = kHitVertex;
  return true;
}

// The candidate contact of one polygon, if any.
bool FindContact(const KXOCT_Collider& polygon, const CollisionRay& move, CollisionHit* hit) {
  const Vector& o = move.Origin();
  const Vector& u = move.Unit();
  const CollisionRay& plane = polygon.Plane;
  const Vector& normal = plane.Unit();

  float height = 0;
  if (!plane.IntersectPlane(CollisionRay(o, -normal), &height) || !(height > 0)) return false;
  const Vector spherePoint = o - normal;
  const float nu = normal.Dot(u);
  if (nu == 0) return false;
  const float tp = -(normal.Dot(spherePoint) + plane.PlaneConstant()) / nu;

  Vector touch;
  if (SphereTouchesPolygon(polygon, o, &touch)) {
    hit->Polygon = &polygon;
    hit->Plane = CollisionRay(touch, o - touch);
    hit->Distance = o.Distance(touch) - 1;
    hit->Kind = kHitEmbedded;
    return true;
  }

  const Vector p = spherePoint + u * tp;
  if (IsInsidePolygon(polygon, p, kCollideEpsilon)) {
    if (tp < kLatestPastContact) return false;
    hit->Polygon = &polygon;
    hit->Plane = plane;
    hit->Distance = tp;
    hit->Kind = kHitFace;
    return true;
  }

  const auto& v = polygon.Vertices;
  const int n = (int)v.size();
  int edge = 0;
  bool onEdge = false;
  const Vector q = NearestPerimeterPoint(polygon, p, &onEdge, &edge);
  const Vector& a = v[(edge + n - 1) % n].Position;
  const Vector& b = v[edge].Position;
  if (onEdge) return FindEdgeContact(polygon, a, b, o, u, hit);
  const int vertex = q == b ? edge : (edge + n - 1) % n;
  return FindVertexContact(polygon, vertex, o, move.GetVector(), u, hit);
}

}  // namespace

CollisionCoreState& CollisionCore() { return g_core; }

std::vector<CollisionHit> SweepSphere(const std::vector<KXOCT_Collider>& colliders,
                                      const CollisionRay& move) {
  std::vector<CollisionHit> hits;
  const float length = move.Length();
  if (!(length > 0) || !std::isfinite(length) || !move.Origin().IsFinite()) return hits;

  for (const KXOCT_Collider& polygon : colliders) {
    if (IsExcluded(&polygon) || !polygon.IsUsable()) continue;
    CollisionHit hit;
    if (!FindContact(polygon, move, &hit)) continue;
    const Vector& normal = hit.Plane.Unit();
    if (!std::isfinite(hit.Distance) || !normal.IsFinite() || normal.Length() == 0) continue;
    if (hit.Kind != kHitEmbedded &&
        (length < hit.Distance || hit.Plane.GetVector().Dot(move.GetVector()) >= 0))
      continue;

    if (hits.empty()) {
      hits.push_back(hit);
    } else if (std::fabs(hit.Distance - hits[0].Distance) <= kCollideEpsilon) {
      bool samePlane = false;
      for (const CollisionHit& kept : hits)
        if (kept.Plane.Unit().Dot(normal) > 1 - kCollideEpsilon) samePlane = true;
      if (!samePlane) hits.push_back(hit);
    } else if (hit.Distance < hits[0].Distance) {
      hits.clear();
      hits.push_back(hit);
    }
  }
  return hits;
}
