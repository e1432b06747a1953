// The KXO writer's device-buffer block of a segment.
#include "KX_KXOWriteInternal.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

// Writes one segment's device buffers: the collapse tables, then each material batch with its
// chain of buffers. Batch materials are turned into file numbers through the caller's map, and
// each buffer's counts and stride come before its data so that a reader can tell how many bytes
// follow.
void KXO_WriteSegmentBuffers(KXO_Writer& w, const KX_D3DSegmentBuffer& record, const std::vector<int32_t>& materials) {
  w.Begin(KXO_SEG_BUFFERS);
  // Without collapse tables the count says that none follow.
  const bool tables = record.CollapseMap && record.VertexRank && record.NumVertices > 0;
  w.U32(tables ? uint32_t(record.NumVertices) : 0);
  if (tables) {
    for (int32_t i = 0; i < record.NumVertices; ++i) w.U32(uint32_t(record.CollapseMap[i]));
    for (int32_t i = 0; i < record.NumVertices; ++i) w.U32(uint32_t(record.VertexRank[i]));
    w.U32(uint32_t(record.Reordered));
  }
  const int32_t groups = record.Batches ? record.BatchCount : 0;
  w.U32(uint32_t(groups));
  for (int32_t g = 0; g < groups; ++g) {
    const KX_MaterialBatch& batch = record.Batches[g];
    const size_t m = batch.Material;
    w.U32(m < materials.size() && materials[m] >= 0 ? uint32_t(materials[m]) : kKXONoTexture);
    uint32_t count = 0;
    // The chain has no stored length, so it is walked once to count and again to write.
    for (const KX_TnLBuffer* b = batch.First; b; b = b->Next) ++count;
    w.U32(count);
    for (const KX_TnLBuffer* b = batch.First; b; b = b->Next) {
      const uint32_t vertices = uint32_t(b->VertexCount), indices = uint32_t(b->IndexCount);
      w.U32(vertices);
      w.U32(indices);
      w.U32(b->VertexFormat);
      w.U32(b->Stride);
      for (uint32_t v = 0; v < vertices; ++v) w.U32(b->SourceVertices ? b->SourceVertices[v] : 0);
      const size_t bytes = size_t(vertices) * b->Stride;
      // The stand-in's lock hands back the data of write-only buffers too.
      if (const void* data = KX_LockVertexBuffer(b->VertexBuffer)) {
        w.Raw(data, bytes);
        KX_UnlockVertexBuffer(b->VertexBuffer);
      } else {
        // Zeros fill the place of data that could not be locked, keeping the block as long as its
        // header says: 4 vertices of stride 32 still take 128 bytes.
        w.Bytes.resize(w.Bytes.size() + bytes, 0);
      }
      for (uint32_t i = 0; i < indices; ++i) w.U16(b->IndexCopy ? b->IndexCopy[i] : 0);
    }
  }
  w.End();
}
