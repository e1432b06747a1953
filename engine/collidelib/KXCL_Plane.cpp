// Planes: signed distance, the plane through three points, a segment
// against a plane, and a plane moved by a matrix.
#include <cmath>

#include "KXCL.h"

// Everything here rests on the equation N . P = D, and nothing is kept between calls. A triangle
// yields the unit normal and D, the distance function measures a point against them, the ray test
// solves the equation for t, and the transform carries both into another space.
float KXCL_DistanceToPlane(const float* point, const KXCL_Plane* plane) {
  const float* n = plane->Normal;
  return n[0] * point[0] + n[1] * point[1] + n[2] * point[2] - plane->D;
}

int32_t KXCL_PlaneFromPoints(KXCL_Plane* out, const float* a, const float* b, const float* c) {
  float e1[3], e2[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = b[i] - a[i];
    e2[i] = c[i] - a[i];
  }
  const float l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
  const float l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
  if (l1 == 0 || l2 == 0) return 0;
  // Scaling both edges to at most unit length keeps the cross product of
  // long edges in range.
  const float scale = 1.0f / std::fmax(l1, l2);
  for (int i = 0; i < 3; ++i) {
    e1[i] *= scale;
    e2[i] *= scale;
  }
  const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Zero length means the three points lie on one line; the finite check also refuses overflowed
  // or NaN input. out is untouched on failure.
  if (length == 0 || !std::isfinite(length)) return 0;
  for (int i = 0; i < 3; ++i) out->Normal[i] = n[i] / length;
  out->D = a[0] * out->Normal[0] + a[1] * out->Normal[1] + a[2] * out->Normal[2];
  return 1;
}

int32_t KXCL_RayIntersectsPlane(const KXCL_Ray* ray, const KXCL_Plane* plane, float* t) {
  const float* n = plane->Normal;
  const float k = ray->Direction[0] * n[0] + ray->Direction[1] * n[1] + ray->Direction[2] * n[2];
  if (k == 0) return 0;
  const float s = ray->Start[0] * n[0] + ray->Start[1] * n[1] + ray->Start[2] * n[2];
  *t = (plane->D - s) / k;
  return *t >= 0 && *t <= ray->Length ? 1 : 0;
}

void KXCL_TransformPlane(const KXCL_Plane* in, KXCL_Plane* out, const float* m) {
  const float* n = in->Normal;
  const float* t = m + 12;
  float normal[3];
  float d = in->D;
  for (int j = 0; j < 3; ++j) normal[j] = n[0] * m[j] + n[1] * m[4 + j] + n[2] * m[8 + j];
  // Adds the turned normal's dot product with the translation: normal (0, 1, 0) with D 2, moved up
  // by 3, gets D 5.
  for (int i = 0; i < 3; ++i) d += n[i] * (m[i * 4] * t[0] + m[i * 4 + 1] * t[1] + m[i * 4 + 2] * t[2]);
  // out is written only after the last read of in, so both may be the same plane.
  for (int j = 0; j < 3; ++j) out->Normal[j] = normal[j];
  out->D = d;
}
