// Progressive meshes: the collapse order of a segment's vertices (or of its
// device vertices) stored with it, the vertices reordered by rank, and the
// level-of-detail switches.
#include "KX_ProgressiveMesh.h"

#include <cstring>
#include <vector>

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_ProgressiveMeshInternal.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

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

// The device form of the reordering: the buffer's vertices, its indices (the
// copy and the device's), its vertex origins and the map renumbered by rank.
void ReorderDeviceRecord(KX_D3DSegmentBuffer& r, KX_TnLBuffer& chunk) {
  const int32_t n = r.NumVertices;
  const int32_t* rank = r.VertexRank;
  if (auto* data = static_cast<uint8_t*>(KX_LockVertexBuffer(chunk.VertexBuffer))) {
    const size_t stride = chunk.Stride;
    std::vector<uint8_t> old(data, data + stride * size_t(n));
    for (int32_t i = 0; i < n; ++i) std::memcpy(data + stride * size_t(rank[i]), &old[stride * size_t(i)], stride);
    KX_UnlockVertexBuffer(chunk.VertexBuffer);
  }
  if (chunk.SourceVertices) {
    std::vector<uint32_t> old(chunk.SourceVertices, chunk.SourceVertices + n);
    for (int32_t i = 0; i < n; ++i) chunk.SourceVertices[rank[i]] = old[size_t(i)];
  }
  if (chunk.IndexCopy) {
    for (int32_t i = 0; i < chunk.IndexCount; ++i) chunk.IndexCopy[i] = uint16_t(rank[chunk.IndexCopy[i]]);
    // The device's own indices follow, so the whole mesh still draws as before.
    const bool wide = KX_Settings.Index32 != 0;
    if (void* indices = KX_LockIndexBuffer(chunk.IndexBuffer, uint32_t(chunk.IndexCount) * (wide ? 4u : 2u))) {
      for (int32_t i = 0; i < chunk.IndexCount; ++i) {
        if (wide)
          static_cast<uint32_t*>(indices)[i] = chunk.IndexCopy[i];
        else
          static_cast<uint16_t*>(indices)[i] = chunk.IndexCopy[i];
      }
      KX_UnlockIndexBuffer(chunk.IndexBuffer);
    }
  }
  std::vector<int32_t> oldMap(r.CollapseMap, r.CollapseMap + n);
  for (int32_t i = 0; i < n; ++i) r.CollapseMap[rank[i]] = rank[oldMap[size_t(i)]];
  for (int32_t i = 0; i < n; ++i) r.VertexRank[i] = i;
  r.Reordered = 1;
}

// Device variant: the record's device vertices, chunk by chunk, each tagged
// with its material range so that no collapse crosses two ranges.
void MapDeviceRecord(KX_D3DSegmentBuffer& r) {
  FreeMapping(r.CollapseMap, r.VertexRank);
  r.Reordered = 0;
  const int32_t n = r.NumVertices;
  if (n <= 0 || !r.Batches) return;
  std::vector<float> positions(size_t(n) * 3, 0.0f);
  std::vector<int32_t> ranges(size_t(n), 0);
  std::vector<KX_PMeshTriangle> triangles;
  int32_t chunks = 0;
  for (int32_t b = 0; b < r.BatchCount; ++b)
    for (const KX_TnLBuffer* chunk = r.Batches[b].First; chunk; chunk = chunk->Next) {
      ++chunks;
      const int32_t base = chunk->FirstVertex;
      if (base < 0 || chunk->VertexCount < 0 || base + chunk->VertexCount > n) continue;
      if (const auto* data = static_cast<const uint8_t*>(KX_LockVertexBuffer(chunk->VertexBuffer))) {
        for (int32_t v = 0; v < chunk->VertexCount; ++v)
          std::memcpy(&positions[size_t(base + v) * 3], data + size_t(v) * chunk->Stride, sizeof(float) * 3);
        KX_UnlockVertexBuffer(chunk->VertexBuffer);
      }
      for (int32_t v = 0; v < chunk->VertexCount; ++v) ranges[size_t(base + v)] = b;
      for (int32_t t = 0; chunk->IndexCopy && t + 2 < chunk->IndexCount; t += 3)
        triangles.push_back({{chunk->IndexCopy[t] + base, chunk->IndexCopy[t + 1] + base, chunk->IndexCopy[t + 2] + base}});
    }
  r.CollapseMap = static_cast<int32_t*>(KX_malloc(sizeof(int32_t) * size_t(n)));
  r.VertexRank = static_cast<int32_t*>(KX_malloc(sizeof(int32_t) * size_t(n)));
  if (!r.CollapseMap || !r.VertexRank) {
    FreeMapping(r.CollapseMap, r.VertexRank);
    return;
  }
  KX_ComputeProgressiveOrder(positions, ranges.data(), triangles, r.CollapseMap, r.VertexRank);
  // Vertices move only inside their own buffer: a record of one range in one buffer.
  if (r.BatchCount == 1 && chunks == 1 && r.Batches[0].First->VertexCount == n) ReorderDeviceRecord(r, *r.Batches[0].First);
}

}  // namespace

void KX_CalculateProgressiveMapping(KX_Object* object) {
  if (!object) return;
  if (KX_Globals.D3DPipeline && object->SegmentBuffers) {
    for (int32_t s = 0; s < object->NumSegments; ++s) MapDeviceRecord(object->SegmentBuffers[s]);
    return;
  }
  for (int32_t s = 0; s < object->NumSegments; ++s) MapSegment(object->Segments[s]);
}

void KX_ActivateProgressiveMeshSet(int32_t set) { KX_Globals.ProgressiveSet = set; }

void KX_EnableProgressiveMesh(int32_t flag) { KX_Globals.ProgressiveMeshEnabled = flag; }
