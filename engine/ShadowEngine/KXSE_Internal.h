// What the shadow engine's files share: walking an object's device buffers,
// reading their indices, the light in a part's space and the emitting of
// volume triangles.
#pragma once

#include <cstdint>
#include <cstring>

#include "KXSE_Volume.h"
#include "KX_Globals.h"
#include "KX_Object.h"
#include "KX_TnL.h"

// Calls visit(segment number, record) for every device buffer of the
// object, in segment, material batch and list order.
template <class Visit>
void KXSE_ForEachBuffer(KX_Object* object, Visit visit) {
  if (!object || !object->SegmentBuffers) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_D3DSegmentBuffer& record = object->SegmentBuffers[s];
    if (!record.Batches) continue;
    for (int32_t b = 0; b < record.BatchCount; ++b)
      for (KX_TnLBuffer* r = record.Batches[b].First; r; r = r->Next) visit(s, r);
  }
}

// A locked index buffer read at the width the engine's index switch gives.
struct KXSE_Indices {
  const void* Data = nullptr;
  bool Wide = false;
  uint32_t operator[](int64_t i) const {
    return Wide ? static_cast<const uint32_t*>(Data)[i] : static_cast<const uint16_t*>(Data)[i];
  }
};

// The light as a part sees it: L in the source's own space, and for a
// directional light the push D = L x extrusion.
struct KXSE_Light {
  int32_t Mode;
  float L[3];
  float D[3];
  float Extrusion;

  // Whether the triangle (a, b, c) faces the light: n = (c - b) x (b - a).
  bool Lit(const float* a, const float* b, const float* c) const {
    const float u[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const float v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (Mode == KXSE_DIRECTIONAL_LIGHT) return n[0] * L[0] + n[1] * L[1] + n[2] * L[2] >= 0.0f;
    return n[0] * (L[0] - b[0]) + n[1] * (L[1] - b[1]) + n[2] * (L[2] - b[2]) >= 0.0f;
  }

  // p pushed away from the light.
  void Extrude(const float* p, float* out) const {
    for (int k = 0; k < 3; ++k)
      out[k] = Mode == KXSE_DIRECTIONAL_LIGHT ? p[k] - D[k] : p[k] + (p[k] - L[k]) * Extrusion;
  }
};

// The light (x, y, z) brought into the space whose world matrix is given.
KXSE_Light KXSE_LightInSpace(const float* world, float x, float y, float z, float extrusion);

// The running extents of a part's box.
struct KXSE_Extents {
  float Min[3], Max[3];
  void Start(const float* p) {
    for (int k = 0; k < 3; ++k) Min[k] = Max[k] = p[k];
  }
  void Grow(const float* p) {
    for (int k = 0; k < 3; ++k) {
      if (p[k] < Min[k]) Min[k] = p[k];
      if (p[k] > Max[k]) Max[k] = p[k];
    }
  }
  // Writes the extents and the eight corners into the box.
  void Finish(KX_BoundingBox& box) const;
};

// Writes the volume of the lit triangles of one source buffer into out (room
// for 8 vertices per index): near caps, far caps with KXSE_FAR_CAP, and side
// quads on open or silhouette edges (every edge with KXSE_ALL_EDGES). Fills
// the lit flags of the adjacency first; returns the vertices written.
int32_t KXSE_EmitVolume(const KXSE_Light& light, uint32_t flags, const uint8_t* positions, uint32_t stride,
                        int32_t vertexCount, KXSE_Indices indices, int32_t indexCount, uint16_t* adjacency,
                        float* out, KX_BoundingBox* box);

// Finds each triangle's neighbours across its three edges (0xFFFF: none).
void KXSE_FindAdjacency(KXSE_Indices indices, int32_t indexCount, uint16_t* adjacency);
