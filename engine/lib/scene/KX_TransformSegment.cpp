// The per-frame transform of mesh and sprite segments: matrices through the
// hierarchy, lights, the box test and the vertices.
#include <cmath>
#include <cstring>

#include "KX_Entity.h"
#include "KX_FrameInternal.h"
#include "KX_GlobalsInternal.h"
#include "KX_Input.h"
#include "KX_Light.h"
#include "KX_Object.h"
#include "KX_TransformInternal.h"

namespace {

constexpr float kDegToRad = 0.017453292519943295f;

int32_t SegmentIndex(const KX_Entity* entity, const KX_Segment* segment) {
  return int32_t(segment - entity->Object->Segments);
}

// Siblings and children are transformed by the routine of their own kind.
void TransformAny(KX_Entity* entity, KX_Segment* segment, const float* parent, const float* rotation,
                  const float* view) {
  if (segment->Flags & KX_SEGMENT_SPRITE)
    KX_TransformSprite(entity, segment, parent, rotation, view);
  else
    KX_TransformSegment(entity, segment, parent, rotation, view);
}

// Scaled and rotated about the pivot, then moved by the block position. The
// rotation matrix is applied whole: a translation it carries (a bone's pose
// given to a segment that follows it) moves the segment too.
void BuildLocalMatrix(const KX_Segment* segment, const KX_EntitySegment& block, float* local) {
  const float* r = block.Rotation;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) local[row * 4 + col] = block.Scale[row] * r[row * 4 + col];
    local[row * 4 + 3] = 0.0f;
  }
  const float* p = segment->Pivot;
  for (int col = 0; col < 3; ++col)
    local[12 + col] = -(p[0] * local[col] + p[1] * local[4 + col] + p[2] * local[8 + col]) + r[12 + col] + p[col] +
                      block.Position[col];
  local[15] = 1.0f;
}

// Moves the segment's lights to view space and adds those that are on.
void TransformSegmentLights(KX_Segment* segment, const float* full) {
  KX_LightList& list = segment->Lights;
  KX_TransformedVertex tv{};
  for (int32_t i = 0; i < list.NumUsed; ++i) {
    KX_Light& light = list.LightArray[i];
    KXVIRT_TransformVertex(light.Position, full, &tv);
    light.ViewPosition[0] = tv.ViewX;
    light.ViewPosition[1] = tv.ViewY;
    light.ViewPosition[2] = tv.ViewZ;
  }
  if (list.NumUsed > 0) KX_AddLightsToScene(&list);
}

// The children with the segment's world matrix as their parent (a sprite
// child turns with the normal rotation), then the segment's own full matrix,
// world matrix and lights.
void ChildrenAndLights(KX_Entity* entity, KX_Segment* segment, const float* world, const float* normalRotation,
                       const float* entityRotation, const float* view, float* full) {
  if (KX_Segment* child = segment->Child) {
    if (child->Flags & KX_SEGMENT_SPRITE)
      KX_TransformSprite(entity, child, world, normalRotation, view);
    else
      KX_TransformSegment(entity, child, world, entityRotation, view);
  }
  KX_MatrixThen(world, view, full);
  std::memcpy(segment->WorldMatrix, world, sizeof(KX_Matrix));
  TransformSegmentLights(segment, full);
}

void RotateViewNormals(KX_Segment* segment, const float* rotation) {
  const float* m = rotation;
  for (int32_t v = 0; v < segment->NumVertices; ++v) {
    KX_Vertex& vertex = segment->Vertices[v];
    const float x = vertex.Normal[0], y = vertex.Normal[1], z = vertex.Normal[2];
    for (int c = 0; c < 3; ++c)
      vertex.ViewNormal[c] = int16_t(KX_RoundFloat(x * m[c] + y * m[4 + c] + z * m[8 + c]));
  }
}

}  // namespace

void KX_TransformSegment(KX_Entity* entity, KX_Segment* segment, const float* parent, const float* entityRotation,
                         const float* view) {
  if (!KX_Globals.ActiveCamera) return;  // no view to transform into
  const bool hardware = (segment->Flags & KX_SEGMENT_TNL) && KX_Globals.D3DPipeline;
  if (!hardware) std::memcpy(segment->NormalRotation, entityRotation, sizeof(KX_Matrix));
  if (segment->Sibling) TransformAny(entity, segment->Sibling, parent, entityRotation, view);

  const int32_t index = SegmentIndex(entity, segment);
  const KX_EntitySegment& block = entity->SegmentBlocks[index];
  float* local = entity->SegmentMatrices[index];
  if (entity->SegmentFlags[index] & KX_ENTITYSEGMENT_STALE) {
    BuildLocalMatrix(segment, block, local);
    entity->SegmentFlags[index] &= ~KX_ENTITYSEGMENT_STALE;
  }
  KX_Matrix world, normalRotation, full;
  KX_MatrixThen(local, parent, world);
  KX_MatrixThen(block.Rotation, entityRotation, normalRotation);

  ChildrenAndLights(entity, segment, world, normalRotation, entityRotation, view, full);

  KX_BoundingBox& box = segment->Box;
  int32_t outcodes[8];
  KX_TransformBoundingBox(&box.Corners[0][0], &box.ViewCorners[0][0], outcodes, 8, full);
  if (!(segment->Flags & KX_SEGMENT_NOCULL)) {
    int32_t common = outcodes[0];
    for (int i = 1; i < 8; ++i) common &= outcodes[i];
    if (common) {
      segment->Flags &= ~KX_SEGMENT_VISIBLE;
      return;
    }
  }
  segment->Flags |= KX_SEGMENT_VISIBLE;
  if (hardware) return;

  int32_t count = segment->NumVertices;
  if (segment->CollapseMap) count = int32_t(float(segment->NumVertices) * KX_Globals.LODLevel);
  KX_ActiveVertexCount = count;
  KX_TransformVertexList(segment->Vertices, segment->Transformed, count, full);
  segment->Flags &= ~KX_SEGMENT_UNCLIPPED;
  if (KX_Globals.ClipOr == 0) segment->Flags |= KX_SEGMENT_UNCLIPPED;
  if (segment->Flags & KX_SEGMENT_VIEWNORMALS) RotateViewNormals(segment, normalRotation);
}

void KX_TransformSprite(KX_Entity* entity, KX_Segment* segment, const float* parent, const float* entityRotation,
                        const float* view) {
  if (!KX_Globals.ActiveCamera) return;  // no view to transform into
  if (segment->NumVertices < 1) return;   // no centre to place the quad at
  std::memcpy(segment->NormalRotation, entityRotation, sizeof(KX_Matrix));
  if (segment->Sibling) TransformAny(entity, segment->Sibling, parent, entityRotation, view);

  const KX_EntitySegment& block = entity->SegmentBlocks[SegmentIndex(entity, segment)];
  KX_Matrix placed, world, normalRotation, full;
  // The rotation matrix is applied whole, as for a mesh segment: a
  // translation it carries (a bone's pose) moves the sprite too.
  std::memcpy(placed, block.Rotation, sizeof(KX_Matrix));
  for (int c = 0; c < 3; ++c) placed[12 + c] += block.Position[c];
  KX_MatrixThen(placed, parent, world);
  KX_MatrixThen(block.Rotation, entityRotation, normalRotation);
  ChildrenAndLights(entity, segment, world, normalRotation, entityRotation, view, full);

  KX_TransformedVertex* centre = &segment->Transformed[0];
  KXVIRT_TransformVertex(segment->Vertices[0].Position, full, centre);
  KX_BoundingBox& box = segment->Box;
  box.ViewCentre[0] = centre->ViewX;
  box.ViewCentre[1] = centre->ViewY;
  box.ViewCentre[2] = centre->ViewZ;

  const KX_Camera* camera = KX_Globals.ActiveCamera;
  if (!(segment->Flags & KX_SEGMENT_NOCULL)) {
    const float z = centre->ViewZ;
    if (!(z + box.Radius > camera->Near) || !(z - box.Radius < camera->Far)) {
      segment->Flags &= ~KX_SEGMENT_VISIBLE;
      return;
    }
  }
  segment->Flags |= KX_SEGMENT_VISIBLE;

  // The quad turns with the camera roll (less the movement model's own roll)
  // and its own z angle, and keeps its size in view units.
  const float angle = (camera->Roll - KX_InputGlobals.RollSpeed + block.Angles[2]) * kDegToRad;
  float cs[2];
  KXVIRT_KXMATH_sincos(angle, cs);
  const float c = cs[0], s = cs[1];
  const float turned[16] = {c * block.Scale[0], s * block.Scale[1], 0, 0, -s * block.Scale[0], c * block.Scale[1], 0, 0,
                            0, 0, 1, 0, 0, 0, 0, 1};
  KX_Matrix m;
  KX_MatrixThen(turned, KX_Globals.ProjectionScale, m);
  for (int32_t v = 1; v < segment->NumVertices && v <= 4; ++v) {
    const float vx = segment->Vertices[v].Position[0], vy = segment->Vertices[v].Position[1];
    KX_TransformedVertex* tv = &segment->Transformed[v];
    tv->ViewX = centre->ViewX + m[0] * vx + m[4] * vy;
    tv->ViewY = centre->ViewY + m[1] * vx + m[5] * vy;
    tv->ViewZ = centre->ViewZ;
    tv->LitMaterial = KX_LIT_NONE;
    KX_ProjectTransformedVertex(tv, camera);
  }
}
