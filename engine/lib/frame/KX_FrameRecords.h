// The frame queue's records: the clip vertex extended by eight texture-stage
// coordinate pairs, and a triangle kept for sorted drawing.
#pragma once

#include <cstdint>

#include "KX_Transform.h"

struct KX_Material;

// Thirty-one words: the clip vertex, then one (u, v) pair per texture stage
// (pair 0 repeats the vertex's own u and v).
struct KX_StagedVertex {
  KX_TransformedVertex Vertex;
  float Stage[8][2];
};
static_assert(sizeof(KX_StagedVertex) == 31 * 4, "KX_StagedVertex is thirty-one words");

// A triangle waiting in the store. Triangles stored from a single-texture
// path fill only the clip-vertex words of each corner.
struct KX_StoredTriangle {
  KX_StagedVertex Corners[3];
  KX_Material* Material;
};
