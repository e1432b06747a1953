// Level of detail on the hardware path: an entity's index buffers rebuilt for
// its level from the device collapse tables.
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Object.h"
#include "KX_ProgressiveMesh.h"
#include "KX_ProgressiveMeshInternal.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

namespace {

// Writes the chunk's triangles that stay whole at k kept vertices into the
// node's index buffer and stores their index count.
void BuildNode(const KX_D3DSegmentBuffer& record, const KX_TnLBuffer& chunk, KX_LODIndexBuffer& node, int32_t k) {
  // Cleared before the exits below, so a missing buffer or copy, or a failed lock, leaves the node
  // with no indices instead of an earlier level's count.
  node.IndexCount = 0;
  if (!node.IndexBuffer || !chunk.IndexCopy) return;
  const bool wide = KX_Settings.Index32 != 0;
  void* data = KX_LockIndexBuffer(node.IndexBuffer, uint32_t(chunk.IndexCount) * (wide ? 4u : 2u));
  if (!data) return;
  const int32_t base = chunk.FirstVertex;
  int32_t written = 0;
  for (int32_t t = 0; t + 2 < chunk.IndexCount; t += 3) {
    int32_t mapped[3];
    bool keep = true;
    for (int c = 0; c < 3; ++c) {
      // IndexCopy counts from the chunk's first vertex but the collapse map counts through the
      // segment. With a base of 100, index 5 is looked up as 105; a target of 40 gives -60,
      // outside the chunk, so the triangle is dropped.
      const int32_t v = int32_t(chunk.IndexCopy[t + c]) + base;
      const int32_t m = record.CollapseMap
                            ? KX_MapVertexIntoLevel(record.CollapseMap, record.VertexRank, record.NumVertices, v, k,
                                                    record.Reordered & 0xFF)
                            : v;
      mapped[c] = m - base;
      keep = keep && mapped[c] >= 0 && mapped[c] < chunk.VertexCount;
    }
    // A triangle whose corners have merged covers no area.
    if (!keep || mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2]) continue;
    for (int32_t m : mapped) {
      if (wide)
        static_cast<uint32_t*>(data)[written++] = uint32_t(m);
      else
        static_cast<uint16_t*>(data)[written++] = uint16_t(m);
    }
  }
  KX_UnlockIndexBuffer(node.IndexBuffer);
  node.IndexCount = written;
}

}  // namespace

void KX_CreateProgressiveMesh(KX_Entity* entity, int32_t set) {
  KX_GlobalsRecord& g = KX_Globals;
  entity->EntityLOD = g.LODLevel;
  if (!g.D3DPipeline || set < 0 || set > 1) return;
  KX_LODIndexBuffer*** lod = entity->LODBuffers[set];
  const KX_Object* object = entity->Object;
  if (!lod || !object || !object->SegmentBuffers) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_D3DSegmentBuffer& record = object->SegmentBuffers[s];
    if (!lod[s]) continue;
    // The product is truncated: 7 vertices at level 0.5 keep 3. When k is 0, a collapse map sends
    // each corner to vertex 0 and no triangle remains.
    const int32_t k = int32_t(float(record.NumVertices) * g.LODLevel);
    for (int32_t b = 0; b < record.BatchCount && record.Batches; ++b) {
      KX_LODIndexBuffer* node = lod[s][b];
      // Nodes pair with records by position in the chain; a shorter node chain ends the walk
      // early.
      for (const KX_TnLBuffer* chunk = record.Batches[b].First; chunk && node; chunk = chunk->Next, node = node->Next)
        BuildNode(record, *chunk, *node, k);
    }
  }
}
