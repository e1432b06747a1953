// Bounding boxes of segments and objects and the coarse overlap tests.
#include "KX_Bounds.h"

#include <algorithm>
#include <cmath>

#include "KX_Entity.h"
#include "KX_Object.h"

namespace {

// Corners, centre and radius from the extents; the view-space parts stay.
void FinishBox(KX_BoundingBox& box) {
  // Corners 0 to 3 go round the rim of the min z face and 4 to 7 repeat that at max z. Corner 5,
  // for example, gives x index (6 >> 1) & 1 = 1, y index 0 and z index 1.
  for (int c = 0; c < 8; ++c) {
    // x is max for corners 1, 2, 5, 6, y for 2, 3, 6, 7 and z for 4 to 7.
    box.Corners[c][0] = box.Extents[0][((c + 1) >> 1) & 1];
    box.Corners[c][1] = box.Extents[1][(c >> 1) & 1];
    box.Corners[c][2] = box.Extents[2][(c >> 2) & 1];
  }
  for (int a = 0; a < 3; ++a) box.Centre[a] = box.Extents[a][0] + (box.Extents[a][1] - box.Extents[a][0]) * 0.5f;
  // The radius is measured from Centre, so this has to come after the loop above.
  box.Radius = KX_CalcBoundingBoxRadius(&box);
}

// 1 when the two points differ by at most limit on every axis.
int32_t WithinCube(const float* a, const float* b, float limit) {
  // The negated <= makes a NaN coordinate count as no overlap.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) <= limit)) return 0;
  return 1;
}

float ObjectRadius(const KX_Entity* entity) { return entity->Object->Box.Radius; }

}  // namespace

float KX_CalcBoundingBoxRadius(KX_BoundingBox* box) {
  // This is half the longest side, not half the diagonal: a box of sides 2, 4 and 10 gives 5,
  // although its corners lie about 5.48 from the centre.
  float r = box->Centre[0] - box->Extents[0][0];
  for (int a = 0; a < 3; ++a) {
    r = std::max(r, box->Centre[a] - box->Extents[a][0]);
    r = std::max(r, box->Extents[a][1] - box->Centre[a]);
  }
  return r;
}

void KX_SegmentCalcBoundingBox(KX_Segment* segment) {
  if (segment->NumVertices <= 0) return;
  KX_BoundingBox& box = segment->Box;
  // Starting from the first vertex instead of zero keeps the origin out of a box that does not
  // contain it.
  for (int a = 0; a < 3; ++a) box.Extents[a][0] = box.Extents[a][1] = segment->Vertices[0].Position[a];
  for (int32_t v = 1; v < segment->NumVertices; ++v)
    for (int a = 0; a < 3; ++a) {
      const float p = segment->Vertices[v].Position[a];
      box.Extents[a][0] = std::min(box.Extents[a][0], p);
      box.Extents[a][1] = std::max(box.Extents[a][1], p);
    }
  FinishBox(box);
}

void KX_ObjectCalcBoundingBox(KX_Object* object) {
  if (object->NumSegments <= 0) return;
  // The segment boxes come first because the object box is merged from their extents, without a
  // second pass over the vertices.
  for (int32_t s = 0; s < object->NumSegments; ++s) KX_SegmentCalcBoundingBox(&object->Segments[s]);
  KX_BoundingBox& box = object->Box;
  for (int a = 0; a < 3; ++a)
    for (int e = 0; e < 2; ++e) box.Extents[a][e] = object->Segments[0].Box.Extents[a][e];
  for (int32_t s = 1; s < object->NumSegments; ++s)
    for (int a = 0; a < 3; ++a) {
      box.Extents[a][0] = std::min(box.Extents[a][0], object->Segments[s].Box.Extents[a][0]);
      box.Extents[a][1] = std::max(box.Extents[a][1], object->Segments[s].Box.Extents[a][1]);
    }
  FinishBox(box);
}

int32_t KX_SegmentCollideRadius(KX_Segment* a, KX_Segment* b) {
  // ViewCentre is not written by the box calculations here, so both segments need current view
  // centres before this call.
  return WithinCube(a->Box.ViewCentre, b->Box.ViewCentre, a->Box.Radius + b->Box.Radius);
}

int32_t KX_EntityCollideRadius(KX_Entity* a, KX_Entity* b) {
  return WithinCube(a->Transform.Position, b->Transform.Position, ObjectRadius(a) + ObjectRadius(b));
}

// The sphere is tested as a cube: with both radii 1, an offset of 1.9 on all three axes still
// returns 1, though the points are about 3.29 apart.
int32_t KX_SphereInEntity(KX_Entity* entity, float x, float y, float z, float radius) {
  const float p[3] = {x, y, z};
  return WithinCube(entity->Transform.Position, p, radius + ObjectRadius(entity));
}
