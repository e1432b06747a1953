// A square of octree collision data from four corners (two triangles, 0-1-3
// and 0-3-2), the wall and floor piece of the small collision worlds that
// tests and benchmarks build in memory; the caller owns it.
#pragma once

#include "KXOCT_Octree.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"

inline KX_Object* MakeOctreeQuad(const float corners[4][3]) {
  KX_Object* object = KX_AllocObject();
  object->NumSegments = 1;
  object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  object->LastFrame = -1;
  KX_Segment& seg = object->Segments[0];
  seg.Flags = KX_SEGMENT_NEW;
  KX_MatrixIdentity(seg.Matrix);
  seg.NumVertices = 4;
  seg.NumFaces = 2;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * 4));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * 4));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * 2));
  for (int v = 0; v < 4; ++v) {
    for (int c = 0; c < 3; ++c) seg.Vertices[v].Position[c] = corners[v][c];
    seg.Vertices[v].Transformed = &seg.Transformed[v];
  }
  const int faces[2][3] = {{0, 1, 3}, {0, 3, 2}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      seg.Faces[f].CornerIndex[c] = faces[f][c];
      seg.Faces[f].Corners[c] = &seg.Vertices[faces[f][c]];
    }
  KXOCT_CreateCollisionData(object, 4, 0.25f);
  return object;
}
