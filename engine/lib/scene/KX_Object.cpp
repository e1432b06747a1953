// Objects and segments: allocation and freeing, lookup, counts, vertex
// addressing and the edits over every vertex or face of an object.
#include "KX_Object.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "KXOCT_Octree.h"
#include "KX_Bounds.h"
#include "KX_Entity.h"
#include "KX_Memory.h"
#include "KX_TnL.h"

// --- Allocation -------------------------------------------------------------

KX_Object* KX_AllocObject(void) { return static_cast<KX_Object*>(KX_malloc(sizeof(KX_Object))); }

// The new-segment flag is assigned, not or-ed in, so it is the only bit set on the fresh record. A
// failed allocation passes through as null.
KX_Segment* KX_AllocSegment(void) {
  KX_Segment* segment = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  if (segment) segment->Flags = KX_SEGMENT_NEW;
  return segment;
}

// A null pointer marks an array the segment never had and is skipped. The pointers are not cleared
// afterwards, so the record must not be freed again. Child, Sibling and Parent are not followed,
// because KX_FreeObject reaches every segment through the array.
void KX_FreeSegment(KX_Segment* segment) {
  if (segment->Name) KX_free(segment->Name);
  if (segment->Faces) KX_free(segment->Faces);
  if (segment->Vertices) KX_free(segment->Vertices);
  if (segment->Transformed) KX_free(segment->Transformed);
  if (segment->RotKeys) KX_free(segment->RotKeys);
  if (segment->PosKeys) KX_free(segment->PosKeys);
  if (segment->ScaleKeys) KX_free(segment->ScaleKeys);
  for (int32_t i = 0; i < segment->NumUVSets; ++i)
    if (segment->UVSets[i]) KX_free(segment->UVSets[i]);
  if (segment->CollapseMap) KX_free(segment->CollapseMap);
  if (segment->VertexRank) KX_free(segment->VertexRank);
}

void KX_FreeObject(KX_Object* object) {
  if (!object) return;
  // The device buffers go first, while the segment array and its count are still intact, since the
  // call receives the whole object.
  if (object->SegmentBuffers) {
    KX_FreeD3DSegmentBuffer(object);
    object->SegmentBuffers = nullptr;
  }
  // A partly built object is accepted: MakeSprite can arrive with NumSegments 1 and Segments still
  // null, and this test then keeps the loop off the null array.
  if (object->Segments) {
    for (int32_t i = 0; i < object->NumSegments; ++i) KX_FreeSegment(&object->Segments[i]);
    KX_free(object->Segments);
  }
  if (object->Name) KX_free(object->Name);
  if (object->Collision) KXOCT_FreeCollisionData(object);
  KX_free(object);
}

// --- Whole-object edits -----------------------------------------------------

void KX_SetObjectFaceFlags(KX_Object* object, uint8_t bits, int32_t mode) {
  enum { kSet, kClear, kReplace };
  // An unknown mode is refused before any face is touched.
  if (mode != kSet && mode != kClear && mode != kReplace) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      // With flags 12 and bits 4, set leaves 12, clear gives 8 and replace gives 4.
      uint8_t& flags = seg.Faces[f].FaceFlags;
      if (mode == kSet)
        flags |= bits;
      else if (mode == kClear)
        flags &= uint8_t(~bits);
      else
        flags = bits;
    }
  }
}

// The offset is added in each segment's own coordinates, without going through its matrix. Normals
// do not depend on position and stay valid, but the bounding boxes are not updated here;
// KX_CenterObject recomputes them after its call.
void KX_TranslateObjectVertices(KX_Object* object, float dx, float dy, float dz) {
  const float d[3] = {dx, dy, dz};
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t v = 0; v < seg.NumVertices; ++v)
      for (int a = 0; a < 3; ++a) seg.Vertices[v].Position[a] += d[a];
  }
}

void KX_CenterObject(KX_Object* object, float* x, float* y, float* z) {
  float lo[3], hi[3];
  // The limits start inverted so that the first vertex sets both. lowest() is needed because min()
  // is the smallest positive float.
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::numeric_limits<float>::max();
    hi[a] = std::numeric_limits<float>::lowest();
  }
  bool any = false;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_Segment& seg = object->Segments[s];
    // Elements 12 to 14 hold the segment's origin. Rotation and scale in the matrix take no part
    // in these extents.
    const float* origin = &seg.Matrix[12];
    for (int32_t v = 0; v < seg.NumVertices; ++v) {
      any = true;
      for (int a = 0; a < 3; ++a) {
        const float p = seg.Vertices[v].Position[a] + origin[a];
        if (p < lo[a]) lo[a] = p;
        if (p > hi[a]) hi[a] = p;
      }
    }
  }
  // Without segments x, y and z are left unwritten, so the caller must not rely on them.
  if (object->NumSegments > 0) {
    // An object without vertices has no extents: its centre is the origin.
    float centre[3] = {0, 0, 0};
    // Extents from 2 to 10 give 2 + 8 * 0.5 = 6; moving by -6 then makes them run from -4 to 4.
    if (any)
      for (int a = 0; a < 3; ++a) centre[a] = lo[a] + (hi[a] - lo[a]) * 0.5f;
    *x = centre[0];
    *y = centre[1];
    *z = centre[2];
    KX_TranslateObjectVertices(object, -centre[0], -centre[1], -centre[2]);
  }
  KX_ObjectCalcBoundingBox(object);
}

int32_t KX_GetObjectFaces(KX_Object* object) {
  if (!object) return 0;
  int32_t n = 0;
  for (int32_t s = 0; s < object->NumSegments; ++s) n += object->Segments[s].NumFaces;
  return n;
}

int32_t KX_GetObjectVertices(KX_Object* object) {
  if (!object) return 0;
  int32_t n = 0;
  for (int32_t s = 0; s < object->NumSegments; ++s) n += object->Segments[s].NumVertices;
  return n;
}

// --- Lookup and addressing --------------------------------------------------

KX_Segment* KX_FindSegment(KX_Entity* entity, const char* name) {
  if (!entity || !name || !entity->Object) return nullptr;
  KX_Object* object = entity->Object;
  // The match succeeds only when all n characters are used up: "arm" finds "ARM_left", but against
  // "Ar" it stops at i = 2. An empty name matches the first segment.
  const size_t n = std::strlen(name);
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const char* segName = object->Segments[s].Name ? object->Segments[s].Name : "";
    size_t i = 0;
    while (i < n && segName[i] &&
           std::toupper(static_cast<unsigned char>(segName[i])) == std::toupper(static_cast<unsigned char>(name[i])))
      ++i;
    if (i == n) return &object->Segments[s];
  }
  return nullptr;
}

KX_Vertex* KX_GetVertexPointer(KX_Vertex* first, int32_t index) { return first + index; }

// Both pointers must lie in the same vertex array, since the difference counts whole records.
int32_t KX_GetVertexNumber(KX_Vertex* first, KX_Vertex* vertex) { return int32_t(vertex - first); }
