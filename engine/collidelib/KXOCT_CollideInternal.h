// The swept-ellipsoid collision core: the sweep of the unit sphere through a
// list of polygons, the sliding move and the single trace, all in ellipse
// space, and the exclusion list the three share.
#pragma once

#include <vector>

#include "KXOCT_CollidePolygon.h"

// What a contact touched.
enum CollisionHitKind : int32_t {
  kHitFace = 1,
  kHitEdge = 2,
  kHitVertex = 3,
  kHitEmbedded = 4,  // the sphere already reached into the polygon
};

struct CollisionHit {
  const KXOCT_Collider* Polygon = nullptr;
  // Origin: a point of the sliding plane; vector: the contact normal,
  // pointing towards the sphere's centre.
  CollisionRay Plane;
  // How far along the unit move the sphere travels to the contact; negative
  // for an embedded contact.
  float Distance = 0;
  int32_t Kind = kHitFace;
};

// Polygons the sweep ignores: the planes a slide is already sliding along.
struct CollisionCoreState {
  std::vector<const KXOCT_Collider*> Excluded;
};
CollisionCoreState& CollisionCore();

// The earliest contacts of the unit sphere at move.Origin() moving by
// move.GetVector(): one hit, or several within the tolerance on different
// planes. Empty for a zero or non-finite move.
std::vector<CollisionHit> SweepSphere(const std::vector<KXOCT_Collider>& colliders,
                                      const CollisionRay& move);

// Moves the ellipsoid of the given radii from move's origin by its vector
// with sliding response, at most ten passes, and returns the final world
// position; finalMove receives the last (slid) move in world units. A
// contact clears *free (an embedded one only when floor-like). With slide
// set, a slid move that turns against the given move stops.
Vector SlideSphere(const Vector& radii, const std::vector<KXOCT_Collider>& colliders,
                   const CollisionRay& move, Vector* finalMove, bool slide, bool* free);

// One sweep of the ellipsoid stopping at the first contact: the world
// position reached. On a contact *hit is true and normal receives its unit
// normal in ellipse space; otherwise *hit is false and normal is untouched.
Vector TraceSphere(const Vector& radii, const std::vector<KXOCT_Collider>& colliders,
                   const CollisionRay& move, bool* hit, Vector* normal);
