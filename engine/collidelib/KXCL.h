// Convex collision primitives: planes and polytopes of planes, segments
// ("rays" from a start to an end point), boxes, vertical cylinders and
// spheres. Stateless except the polytope build list.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;

// A point P lies inside (behind) the plane when Normal . P <= D.
struct KXCL_Plane {
  float Normal[3];
  float D;
};

// The intersection of the planes' inside half-spaces.
struct KXCL_Polytope {
  int32_t NumPlanes;
  KXCL_Plane* Planes;
};

// A segment; distances t along it run from 0 at Start to Length at End.
struct KXCL_Ray {
  float Start[3];
  float End[3];
  float Direction[3];  // unit
  float Length;
};

struct KXCL_ExtentBox {
  float Min[3];
  float Max[3];
};

struct KXCL_CentreBox {
  float Centre[3];
  float Half[3];
};

// A vertical cylinder from Position y + Bottom to Position y + Top.
struct KXCL_Cylinder {
  float Position[3];
  float Bottom;
  float Top;
  float Radius;
};

// Segment codes: which of the segment meets the shape.
enum : int32_t {
  KXCL_MEETS = 1,        // the segment meets the shape
  KXCL_START_INSIDE = 2,
  KXCL_END_INSIDE = 4,
  KXCL_ALL_INSIDE = 15,  // the whole segment lies inside
};

enum : int32_t { KXCL_MAX_BUILD_PLANES = 128 };

// --- Planes and polytopes ---------------------------------------------------

// N . point - d: negative inside.
KX_API float KXCL_DistanceToPlane(const float* point, const KXCL_Plane* plane);
// 1 and the plane through a, b, c (normal (b - a) x (c - a), unit); 0 when
// the triangle is degenerate.
KX_API int32_t KXCL_PlaneFromPoints(KXCL_Plane* out, const float* a, const float* b,
                                    const float* c);
// Index of a plane in the build list equal within 0.001, -1 when none.
KX_API int32_t KXCL_FindPlaneInList(const KXCL_Plane* plane);
// A new polytope holding a copy of the build list (the list's count is
// used, not count); null when memory runs out.
KX_API KXCL_Polytope* KXCL_AllocPolytope(int32_t count);
KX_API void KXCL_FreePolytope(KXCL_Polytope* polytope);
// The distinct face planes of one segment (at most 128); null for a segment
// that does not exist, has no faces or no usable face.
KX_API KXCL_Polytope* KXCL_CreatePolytope(KX_Object* object, int32_t segment);
// The plane moved by a matrix (row vectors, translation in the last row).
KX_API void KXCL_TransformPlane(const KXCL_Plane* in, KXCL_Plane* out, const float* matrix);
// Every plane transformed; out must have room for as many planes as in.
KX_API void KXCL_TransformPolytope(const KXCL_Polytope* in, KXCL_Polytope* out,
                                   const float* matrix);

// --- Segments ---------------------------------------------------------------

// 1 and the segment from a to b; 0 when a equals b (direction stays zero).
KX_API int32_t KXCL_RayFromPoints(KXCL_Ray* out, const float* a, const float* b);
// out = the ray shortened (or lengthened) to length t.
KX_API void KXCL_RayClip(const KXCL_Ray* ray, KXCL_Ray* out, float t);
// 1 when the segment meets the plane at 0 <= t <= length; t is written
// unless the segment runs parallel to it.
KX_API int32_t KXCL_RayIntersectsPlane(const KXCL_Ray* ray, const KXCL_Plane* plane, float* t);
// A segment code; t receives the entry distance. Entry and exit are not
// compared, so a segment passing a corner diagonally counts as meeting.
KX_API int32_t KXCL_RayIntersectsBox(const KXCL_ExtentBox* box, const KXCL_Ray* ray, float* t);
// A segment code against the plane's inside; distance receives the length
// when all inside, else the start's distance from the plane.
KX_API int32_t KXCL_HalfSpaceContainsRay(const KXCL_Plane* plane, const KXCL_Ray* ray,
                                         float* distance);
// A segment code against the polytope; t receives the smallest plane
// distance; entryMask gets bit i for each plane i (below 32) the segment
// enters through.
KX_API int32_t KXCL_RayIntersectsPolytope(const KXCL_Polytope* polytope, const KXCL_Ray* ray,
                                          float* t, uint32_t* entryMask);
// 1 and the distance when the segment meets the triangle.
KX_API int32_t KXCL_RayIntersectsTriangle(const KXCL_Ray* ray, const float* a, const float* b,
                                          const float* c, float* t);
// 1 and the first distance along the ray's direction (not limited to its
// length; the exit distance from inside).
KX_API int32_t KXCL_RayIntersectsSphere(const KXCL_Ray* ray, float cx, float cy, float cz,
                                        float radius, float* t);

// --- Boxes and cylinders ----------------------------------------------------

// 1 when they overlap; touching boxes do not.
KX_API int32_t KXCL_BoxesOverlap(const KXCL_CentreBox* a, const KXCL_CentreBox* b);
KX_API void KXCL_MergeBoxes(const KXCL_CentreBox* a, const KXCL_CentreBox* b,
                            KXCL_CentreBox* out);
KX_API void KXCL_BoxFromCylinder(const KXCL_Cylinder* cylinder, KXCL_CentreBox* out);
// The box swept by the cylinder moving from start to end.
KX_API void KXCL_CreateMovementBox(const float* start, const float* end,
                                   const KXCL_Cylinder* cylinder, KXCL_CentreBox* out);
// Sweeps the moving cylinder's sizes from start to end against the fixed
// cylinder. 1 on contact: t receives the fraction reached, normal the
// contact normal and end is pulled back to the contact (t = 0 with end
// unchanged when already touching and moving closer). 0 otherwise, end
// unchanged.
KX_API int32_t KXCL_RayCheckCylinder(const float* start, float* end, const KXCL_Cylinder* fixed,
                                     const KXCL_Cylinder* moving, float* normal, float* t);
