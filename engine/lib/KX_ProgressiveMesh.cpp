// Progressive meshes: the collapse order of a segment's vertices stored with
// the segment, its vertices reordered by rank, and the level-of-detail switches.
#include "KX_ProgressiveMesh.h"

#include <vector>

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_ProgressiveMeshInternal.h"
#include "KX_TnL.h"

namespace {

void FreeMapping(int32_t*& map, int32_t*& rank) {
  if (map) KX_free(map);
  if (rank) KX_free(rank);
  map = rank = nullptr;
}

// Moves every vertex to the index of its rank, so that the first k vertices
// are a closed level: each removed vertex then maps below itself.
void ReorderSegment(KX_Segment& seg) {
  const int32_t n = seg.NumVertices;
  std::vector<KX_Vertex> old(seg.Vertices, seg.Vertices + n);
  std::vector<int32_t> oldMap(seg.CollapseMap, seg.CollapseMap + n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = seg.VertexRank[i];
    seg.Vertices[r] = old[size_t(i)];
    seg.Vertices[r].Transformed = seg.Transformed ? &seg.Transformed[r] : nullptr;
  }
  for (int32_t f = 0; f < seg.NumFaces; ++f) {
    KX_Face& face = seg.Faces[f];
    for (int c = 0; c < 3; ++c) {
      const int32_t i = face.CornerIndex[c];
      if (i < 0 || i >= n) continue;
      face.CornerIndex[c] = seg.VertexRank[i];
      face.Corners[c] = &seg.Vertices[seg.VertexRank[i]];
    }
  }
  for (int32_t i = 0; i < n; ++i) seg.CollapseMap[seg.VertexRank[i]] = seg.VertexRank[oldMap[size_t(i)]];
  for (int32_t i = 0; i < n; ++i) seg.VertexRank[i] = i;
  seg.Reordered = 1;
}

void MapSegment(KX_Segment& seg) {
  FreeMapping(seg.CollapseMap, seg.VertexRank);
  seg.Reordered = 0;
  const int32_t n = seg.NumVertices;
  if (n <= 0 || !seg.Vertices) return;
  std::vector<float> positions(size_t(n) * 3);
  for (int32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) positions[size_t(i) * 3 + a] = seg.Vertices[i].Position[a];
  std::vector<KX_PMeshTriangle> triangles(size_t(seg.NumFaces));
  for (int32_t f = 0; f < seg.NumFaces; ++f)
    for (int c = 0; c < 3; ++c) triangles[size_t(f)].Corner[c] = seg.Faces[f].CornerIndex[c];
  seg.CollapseMap = static_cast<int32_t*>(KX_malloc(sizeof(int32_t) * size_t(n)));
  seg.VertexRank = static_cast<int32_t*>(KX_malloc(sizeof(int32_t) * size_t(n)));
  if (!seg.CollapseMap || !seg.VertexRank) {
    FreeMapping(seg.CollapseMap, seg.VertexRank);
    return;
  }
  KX_ComputeProgressiveOrder(positions, nullptr, triangles, seg.CollapseMap, seg.VertexRank);
  ReorderSegment(seg);
}

}  // namespace

void KX_CalculateProgressiveMapping(KX_Object* object) {
  if (!object) return;
  // Least stand-in: the device variant over the segments' device buffers
  // comes with the buffer services; until then such objects are left alone.
  if (KX_Globals.D3DPipeline && object->SegmentBuffers) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) MapSegment(object->Segments[s]);
}

void KX_ActivateProgressiveMeshSet(int32_t set) { KX_Globals.ProgressiveSet = set; }

void KX_EnableProgressiveMesh(int32_t flag) { KX_Globals.ProgressiveMeshEnabled = flag; }
