// The collider list: the triangles near one move, gathered from entities'
// octrees into ellipse space, and the slide and trace of the ellipsoid
// through them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "KXOCT_CollideInternal.h"
#include "KXOCT_OctreeInternal.h"
#include "KX_Entity.h"
#include "KX_Math.h"
#include "KX_Object.h"

namespace {

constexpr float kSmallestRadius = 0.001f;  // radii up to this become kDefaultRadius
constexpr float kDefaultRadius = 1.0f;

struct ColliderState {
  std::vector<KXOCT_Collider> List;  // ellipse space; emptied by KXOCT_ClearColliders
  std::vector<uint32_t> Marked;      // scratch: the faces marked by one query
};

ColliderState& Colliders() {
  static ColliderState state;
  return state;
}

Vector TransformPoint(const float* m, const float* p) {
  return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
          p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
          p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

Vector Radii() { return {KXOCT_Globals.EllipseX, KXOCT_Globals.EllipseY, KXOCT_Globals.EllipseZ}; }

void AddFace(const KXOCT_CollisionData& cd, uint32_t face, const float* m) {
  const uint32_t* corners = &cd.Faces[face * 3];
  Colliders().List.emplace_back(TransformPoint(m, &cd.Vertices[corners[0] * 3]),
                                TransformPoint(m, &cd.Vertices[corners[1] * 3]),
                                TransformPoint(m, &cd.Vertices[corners[2] * 3]));
}

}  // namespace

const std::vector<KXOCT_Collider>& GetColliderList() { return Colliders().List; }

void KXOCT_SetCollisionEllipse(float rx, float ry, float rz) {
  auto fix = [](float r) { return r <= kSmallestRadius ? kDefaultRadius : r; };
  KXOCT_Globals.EllipseX = fix(rx);
  KXOCT_Globals.EllipseY = fix(ry);
  KXOCT_Globals.EllipseZ = fix(rz);
}

void KXOCT_ClearColliders(void) { Colliders().List.clear(); }

void KXOCT_AddEntityToColliders(KX_Entity* entity, const float* position, const float* move) {
  if (!entity || !entity->Object || !entity->Object->Collision) return;
  KXOCT_CollisionData& cd = *entity->Object->Collision;
  const Vector radii = Radii();
  KX_Matrix scale, inverse, m;
  KX_MatrixScale(scale, 1 / radii.x, 1 / radii.y, 1 / radii.z);
  KX_MatrixInverse(inverse, entity->World);
  const float end[3] = {position[0] + move[0], position[1] + move[1], position[2] + move[2]};
  const Vector a = TransformPoint(inverse, position);
  const float reach = 2 * (TransformPoint(inverse, end) - a).Length();
  // World first, then the ellipse scale.
  KXVIRT_MatrixMultiply(scale, entity->World, m);

  if (!cd.Root) {
    // A box flat in x or z has no octree: every face is near.
    for (uint32_t f = 0; f < cd.NumFaces; ++f) AddFace(cd, f, m);
    return;
  }
  // A cube around the start, the radii unscaled.
  const float min[3] = {a.x - reach - radii.x, a.y - reach - radii.y, a.z - reach - radii.z};
  const float max[3] = {a.x + reach + radii.x, a.y + reach + radii.y, a.z + reach + radii.z};
  QueryOctree(min, max, cd.Root);
  std::vector<uint32_t>& marked = Colliders().Marked;
  marked.clear();
  for (int32_t l = 0; l < KXOCT_Globals.NumLeaves; ++l) {
    const KXOCT_Node* leaf = KXOCT_Globals.Leaves[l];
    for (int32_t i = 0; i < leaf->NumFaces; ++i) {
      const uint32_t f = leaf->Faces[i];
      if (!cd.Marks[f]) {
        cd.Marks[f] = 1;
        marked.push_back(f);
      }
    }
  }
  // Face order, each face once, at a cost that follows the leaves.
  std::sort(marked.begin(), marked.end());
  for (uint32_t f : marked) {
    AddFace(cd, f, m);
    cd.Marks[f] = 0;
  }
}

int32_t KXOCT_SlidePosition(float* position, float* move) {
  Vector slid;
  bool free = true;
  const Vector end =
      SlideSphere(Radii(), Colliders().List, CollisionRay(Vector(position), Vector(move)), &slid, true, &free);
  end.CopyTo(position);
  slid.CopyTo(move);
  return free ? 0 : 1;
}

int32_t KXOCT_TraceCheck(float* position, const float* move, float* normal) {
  bool hit = false;
  Vector contact;
  const Vector end =
      TraceSphere(Radii(), Colliders().List, CollisionRay(Vector(position), Vector(move)), &hit, &contact);
  end.CopyTo(position);
  if (!hit) {
    Vector(move).CopyTo(normal);
    return 0;
  }
  contact.CopyTo(normal);
  return 1;
}
