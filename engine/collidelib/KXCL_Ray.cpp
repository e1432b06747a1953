// Segments ("rays" from a start to an end point) against boxes,
// half-spaces, polytopes, triangles and spheres.
#include <algorithm>
#include <cmath>

#include "KXCL.h"

namespace {

// Builds segments as a start, an end, a unit direction and a length, and tests them against
// shapes. The box, triangle and sphere tests report t as a distance along Direction, so they need
// it at unit length, which KXCL_RayFromPoints provides. The polytope test combines the half-space
// results of its planes, while the triangle test finds the point on the plane and then checks it
// in two dimensions.
constexpr float kSphereMinDistance = 0.000001f;  // a hit nearer the start is no hit
// Shifting a 32-bit one by 32 or more is undefined, so the plane index is checked against this
// width first.
constexpr int kEntryMaskBits = 32;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

int32_t KXCL_RayFromPoints(KXCL_Ray* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) {
    out->Start[i] = a[i];
    out->End[i] = b[i];
    out->Direction[i] = b[i] - a[i];
  }
  const float length = std::sqrt(Dot(out->Direction, out->Direction));
  out->Length = length;
  // Equal points leave Direction zero, and returning here avoids dividing by zero. From (0, 0, 0)
  // to (3, 0, 4), Length is 5 and Direction becomes (0.6, 0, 0.8).
  if (length == 0) return 0;
  for (float& d : out->Direction) d /= length;
  return 1;
}

// out may be ray itself, since End is computed from Start and Direction, which keep their values.
void KXCL_RayClip(const KXCL_Ray* ray, KXCL_Ray* out, float t) {
  for (int i = 0; i < 3; ++i) {
    out->Start[i] = ray->Start[i];
    out->Direction[i] = ray->Direction[i];
    out->End[i] = ray->Start[i] + ray->Direction[i] * t;
  }
  out->Length = t;
}

int32_t KXCL_RayIntersectsBox(const KXCL_ExtentBox* box, const KXCL_Ray* ray, float* t) {
  float entry = 0, exit = ray->Length;
  for (int i = 0; i < 3; ++i) {
    const float s = ray->Start[i], e = ray->End[i], d = ray->Direction[i];
    const float lo = box->Min[i], hi = box->Max[i];
    // Past this test a division below runs only when s and e lie on different sides of that face,
    // so d is not zero there.
    if ((s < lo && e < lo) || (s > hi && e > hi)) return 0;
    if (s < lo) entry = std::max(entry, (lo - s) / d);
    if (e < lo) exit = std::min(exit, (lo - s) / d);
    if (s > hi) entry = std::max(entry, (hi - s) / d);
    if (e > hi) exit = std::min(exit, (hi - s) / d);
  }
  *t = entry;
  const int32_t code = (entry == 0 ? KXCL_START_INSIDE : 0) | (exit == ray->Length ? KXCL_END_INSIDE : 0);
  return code == (KXCL_START_INSIDE | KXCL_END_INSIDE) ? KXCL_ALL_INSIDE : code + 1;
}

int32_t KXCL_HalfSpaceContainsRay(const KXCL_Plane* plane, const KXCL_Ray* ray, float* distance) {
  const int32_t code = (Dot(plane->Normal, ray->Start) <= plane->D ? KXCL_START_INSIDE : 0) |
                       (Dot(plane->Normal, ray->End) <= plane->D ? KXCL_END_INSIDE : 0);
  if (code == 0) return 0;
  if (code == (KXCL_START_INSIDE | KXCL_END_INSIDE)) {
    *distance = ray->Length;
    return KXCL_ALL_INSIDE;
  }
  *distance = std::fabs(KXCL_DistanceToPlane(ray->Start, plane));
  return code | KXCL_MEETS;
}

int32_t KXCL_RayIntersectsPolytope(const KXCL_Polytope* polytope, const KXCL_Ray* ray, float* t,
                                   uint32_t* entryMask) {
  int32_t code = KXCL_ALL_INSIDE;
  float nearest = ray->Length;
  *entryMask = 0;
  for (int32_t i = 0; i < polytope->NumPlanes; ++i) {
    float distance = 0;
    const int32_t c = KXCL_HalfSpaceContainsRay(&polytope->Planes[i], ray, &distance);
    code &= c;
    // A bit survives only if each plane so far reported it. On a miss, t and entryMask keep what
    // the earlier planes left.
    if (code == 0) break;
    nearest = std::min(nearest, distance);
    // The mask has one bit per plane; planes past its width set none.
    if ((c & KXCL_END_INSIDE) && !(c & KXCL_START_INSIDE) && i < kEntryMaskBits)
      *entryMask |= 1u << i;
  }
  *t = nearest;
  return code;
}

int32_t KXCL_RayIntersectsTriangle(const KXCL_Ray* ray, const float* a, const float* b,
                                   const float* c, float* t) {
  KXCL_Plane plane;
  if (!KXCL_PlaneFromPoints(&plane, a, b, c)) return 0;
  if (!(KXCL_RayIntersectsPlane(ray, &plane, t) & KXCL_MEETS)) return 0;
  float p[3], e1[3], e2[3];
  for (int n = 0; n < 3; ++n) {
    p[n] = ray->Start[n] + ray->Direction[n] * *t - a[n];
    e1[n] = b[n] - a[n];
    e2[n] = c[n] - a[n];
  }
  const float nx = std::fabs(plane.Normal[0]), ny = std::fabs(plane.Normal[1]),
              nz = std::fabs(plane.Normal[2]);
  // Dropping the normal's largest axis keeps the projected triangle from collapsing into a line.
  const int k = nx >= ny && nx >= nz ? 0 : (ny >= nz ? 1 : 2);
  const int i = (k + 1) % 3, j = (i + 1) % 3;
  float u, v;
  if (e1[i] != 0) {
    v = (e1[i] * p[j] - e1[j] * p[i]) / (e2[j] * e1[i] - e2[i] * e1[j]);
    u = (p[i] - v * e2[i]) / e1[i];
  } else {
    // With e1[i] zero, p[i] depends on v alone; e2[i] and e1[j] cannot be zero too, or the
    // projected area would vanish.
    v = p[i] / e2[i];
    u = (p[j] - v * e2[j]) / e1[j];
  }
  return v >= 0 && v <= 1 && u >= 0 && u + v <= 1 ? 1 : 0;
}

int32_t KXCL_RayIntersectsSphere(const KXCL_Ray* ray, float cx, float cy, float cz, float radius,
                                 float* t) {
  const float l[3] = {ray->Start[0] - cx, ray->Start[1] - cy, ray->Start[2] - cz};
  const float b = Dot(l, ray->Direction);
  // This is the squared half chord. A start 5 before the centre with radius 2 gives b = -5 and
  // disc = 25 - 21 = 4, so the hit is at 5 - 2 = 3.
  const float disc = b * b - (Dot(l, l) - radius * radius);
  if (disc < 0) return 0;
  const float root = std::sqrt(disc);
  if (-b - root > kSphereMinDistance) {
    *t = -b - root;
    return 1;
  }
  if (root - b > kSphereMinDistance) {  // the start lies inside: the exit
    *t = root - b;
    return 1;
  }
  return 0;
}
