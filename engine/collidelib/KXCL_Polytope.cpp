// Convex polytopes: the global build list of distinct face planes, and
// creating, freeing and transforming polytopes.
#include "KXCL.h"
#include "KX_Memory.h"
#include "KX_Object.h"

namespace {

// Creating a polytope empties one global list, turns each usable face into a plane, adds it unless
// the list already has a match, and copies the result into a fresh allocation. The finished
// polytope no longer depends on the list, but builds share it and so must run one after another.
constexpr float kPlaneMatch = 0.001f;  // planes closer than this are one plane

// The planes KXCL_CreatePolytope collects; KXCL_AllocPolytope copies them.
struct PolytopeBuildList {
  KXCL_Plane Planes[KXCL_MAX_BUILD_PLANES];
  int32_t Count;  // emptied by each KXCL_CreatePolytope
};
PolytopeBuildList g_build;

}  // namespace

int32_t KXCL_FindPlaneInList(const KXCL_Plane* plane) {
  // Compares D and each normal component separately: D 5 and 5.0005 match, 5 and 5.002 do not.
  // Opposite faces stay distinct because their normals differ.
  auto near = [](float a, float b) { return a - b <= kPlaneMatch && b - a <= kPlaneMatch; };
  for (int32_t i = 0; i < g_build.Count; ++i) {
    const KXCL_Plane& p = g_build.Planes[i];
    if (near(p.D, plane->D) && near(p.Normal[0], plane->Normal[0]) &&
        near(p.Normal[1], plane->Normal[1]) && near(p.Normal[2], plane->Normal[2]))
      return i;
  }
  return -1;
}

KXCL_Polytope* KXCL_AllocPolytope(int32_t count) {
  auto* polytope = (KXCL_Polytope*)KX_malloc(sizeof(KXCL_Polytope));
  if (!polytope) return nullptr;
  // The planes are a second block, owned by the polytope and released with it by
  // KXCL_FreePolytope.
  polytope->Planes = (KXCL_Plane*)KX_malloc(sizeof(KXCL_Plane) * g_build.Count);
  if (!polytope->Planes) {
    KX_free(polytope);
    return nullptr;
  }
  polytope->NumPlanes = g_build.Count;
  for (int32_t i = 0; i < g_build.Count; ++i) polytope->Planes[i] = g_build.Planes[i];
  return polytope;
}

void KXCL_FreePolytope(KXCL_Polytope* polytope) {
  if (!polytope) return;
  KX_free(polytope->Planes);
  KX_free(polytope);
}

void KXCL_TransformPolytope(const KXCL_Polytope* in, KXCL_Polytope* out, const float* matrix) {
  for (int32_t i = 0; i < in->NumPlanes; ++i)
    KXCL_TransformPlane(&in->Planes[i], &out->Planes[i], matrix);
  out->NumPlanes = in->NumPlanes;
}

KXCL_Polytope* KXCL_CreatePolytope(KX_Object* object, int32_t segment) {
  // Emptied before the checks, so a refused call also leaves no planes from an earlier build.
  g_build.Count = 0;
  if (!object || segment < 0 || segment >= object->NumSegments) return nullptr;
  const KX_Segment& s = object->Segments[segment];
  for (int32_t f = 0; f < s.NumFaces; ++f) {
    const int32_t* corners = s.Faces[f].CornerIndex;
    bool valid = true;
    // Corner indices are checked before they are used to reach into Vertices.
    for (int k = 0; k < 3; ++k) valid &= corners[k] >= 0 && corners[k] < s.NumVertices;
    KXCL_Plane plane;
    // A face that makes no plane adds none.
    if (!valid || !KXCL_PlaneFromPoints(&plane, s.Vertices[corners[0]].Position,
                                        s.Vertices[corners[1]].Position,
                                        s.Vertices[corners[2]].Position))
      continue;
    // Coplanar faces share a plane, so a cube of 12 triangles gives 6. Once the list is full
    // further planes are dropped, which can only make the polytope larger than the segment.
    if (KXCL_FindPlaneInList(&plane) < 0 && g_build.Count < KXCL_MAX_BUILD_PLANES)
      g_build.Planes[g_build.Count++] = plane;
  }
  if (g_build.Count == 0) return nullptr;
  return KXCL_AllocPolytope(g_build.Count);
}
