// The KXO reader's device-buffer blocks: a segment's device collapse tables
// and its material groups of vertex and index buffers, made on the device.
#include <d3dx8.h>

#include <cstring>

#include "KX_FVF.h"
#include "KX_Globals.h"
#include "KX_KXOReadInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr int32_t kBufferHeaderBytes = 16;  // vertex count, index count, format, stride
constexpr int32_t kGroupHeaderBytes = 8;    // material, buffer count

bool ReadTable(KXO_Load& load, KXO_Span& in, int32_t*& table, uint32_t n) {
  table = static_cast<int32_t*>(KX_malloc(sizeof(int32_t) * n));
  if (!table) return load.Fail("no memory for a device collapse table");
  for (uint32_t i = 0; i < n; ++i) {
    table[i] = in.I32();
    if (table[i] < 0 || uint32_t(table[i]) >= n) return load.Fail("a device collapse entry beyond the vertices");
  }
  return true;
}

// Reads one buffer into a record already chained into its group, so that a
// refusal part-way frees it with the object.
bool ReadBuffer(KXO_Load& load, KXO_Span& in, KX_D3DSegmentBuffer& record, KX_TnLBuffer& buffer, bool firstForm,
                int32_t software, KX_Segment& seg) {
  const uint32_t vertices = in.U32();
  const uint32_t indices = in.U32();
  const uint32_t format = in.U32();
  const uint32_t stride = in.U32();
  if (in.Short) return load.Fail("a device buffer without its header");
  if (vertices == 0 || indices == 0) return load.Fail("an empty device buffer");
  if (stride < D3DXGetFVFVertexSize(format & ~KX_FVF_EXTRA) || stride == 0)
    return load.Fail("a vertex stride below its format's size");
  // The first set is the face's own; every further one needs a slot in the segment.
  const int32_t sets = int32_t((format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (sets - 1 > int32_t(sizeof seg.UVSets / sizeof seg.UVSets[0]))
    return load.Fail("a vertex format with more texture sets than a segment holds");
  const uint64_t bytes = (firstForm ? 0 : uint64_t(vertices) * 4) + uint64_t(vertices) * stride + uint64_t(indices) * 2;
  if (!in.Has(bytes)) return load.Fail("a device buffer longer than its chunk");
  buffer.VertexCount = int32_t(vertices);
  buffer.IndexCount = int32_t(indices);
  buffer.VertexFormat = format;
  buffer.Stride = stride;
  buffer.Software = software;
  buffer.FirstVertex = record.NumVertices;
  record.NumVertices += int32_t(vertices);
  record.NumTriangles += int32_t(indices / 3);
  buffer.SourceVertices = static_cast<uint32_t*>(KX_malloc(sizeof(uint32_t) * vertices));
  buffer.IndexCopy = static_cast<uint16_t*>(KX_malloc(sizeof(uint16_t) * indices));
  if (!buffer.SourceVertices || !buffer.IndexCopy) return load.Fail("no memory for a device buffer");
  if (!firstForm)
    for (uint32_t v = 0; v < vertices; ++v) buffer.SourceVertices[v] = in.U32();
  buffer.VertexBuffer = KX_MakeVertexBuffer(format, stride, int32_t(vertices), software);
  buffer.IndexBuffer = buffer.VertexBuffer ? KX_MakeIndexBuffer(int32_t(indices), software) : nullptr;
  if (!buffer.VertexBuffer || !buffer.IndexBuffer) return load.Fail("a device buffer the device did not make");

  const uint32_t vertexBytes = vertices * stride;
  if (void* data = KX_LockVertexBuffer(buffer.VertexBuffer)) {
    in.Read(data, int32_t(vertexBytes));
    KX_UnlockVertexBuffer(buffer.VertexBuffer);
  } else {
    in.Pos += int32_t(vertexBytes);
  }
  for (uint32_t i = 0; i < indices; ++i) {
    buffer.IndexCopy[i] = in.U16();
    if (buffer.IndexCopy[i] >= vertices) return load.Fail("a buffer index beyond the buffer's vertices");
  }
  const bool wide = KX_Settings.Index32 != 0;
  if (void* data = KX_LockIndexBuffer(buffer.IndexBuffer, indices * (wide ? 4u : 2u))) {
    if (wide) {
      for (uint32_t i = 0; i < indices; ++i) static_cast<uint32_t*>(data)[i] = buffer.IndexCopy[i];
    } else {
      std::memcpy(data, buffer.IndexCopy, sizeof(uint16_t) * indices);
    }
    KX_UnlockIndexBuffer(buffer.IndexBuffer);
  }
  if (sets - 1 > seg.NumUVSets) seg.NumUVSets = sets - 1;
  return true;
}

}  // namespace

bool KXO_ReadSegmentBuffers(KXO_Load& load, KX_Segment& seg, uint16_t id, KXO_Span& in) {
  // Device buffers are made on the device; without one the block is passed over.
  if (!KX_Globals.Device) return true;
  KX_Object* object = load.Object;
  if (!object->SegmentBuffers) {
    object->SegmentBuffers =
        static_cast<KX_D3DSegmentBuffer*>(KX_malloc(sizeof(KX_D3DSegmentBuffer) * size_t(object->NumSegments)));
    if (!object->SegmentBuffers) return load.Fail("no memory for the device-buffer records");
  }
  KX_D3DSegmentBuffer& record = object->SegmentBuffers[load.Segment];
  if (record.Batches || record.CollapseMap) return load.Fail("a segment's device buffers given twice");
  const bool firstForm = id == KXO_SEG_BUFFERS_V1;

  const uint32_t n = in.U32();
  if (n > 0) {
    if (!in.Has(uint64_t(n) * 8 + (firstForm ? 0 : 4))) return load.Fail("device collapse tables longer than the chunk");
    if (!ReadTable(load, in, record.CollapseMap, n) || !ReadTable(load, in, record.VertexRank, n)) return false;
    if (!firstForm) record.Reordered = int32_t(in.U32());
  }
  const uint32_t groups = in.U32();
  if (in.Short || !in.Has(uint64_t(groups) * kGroupHeaderBytes)) return load.Fail("more groups than the chunk holds");
  if (groups == 0) return true;
  record.Batches = static_cast<KX_MaterialBatch*>(KX_malloc(sizeof(KX_MaterialBatch) * groups));
  if (!record.Batches) return load.Fail("no memory for the material groups");
  record.BatchCount = int32_t(groups);
  int32_t software = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    KX_MaterialBatch& batch = record.Batches[g];
    // Unlike a face's, a group's material is an engine index whatever the
    // load read: a number the file does not hold (or any, when no materials
    // were read) is material 0.
    const uint32_t fileMaterial = in.U32();
    const uint32_t material =
        fileMaterial < uint32_t(load.NumMaterials) ? uint32_t(load.FileMaterials[fileMaterial]) : 0;
    batch.Material = material;
    // A group drawn through a vertex shader the device cannot run, and every group after it.
    const KX_Material* m = KX_TnLMaterial(material);
    if (m && m->VertexShaderName[0] && KX_TnLShadersInSoftware()) software = 1;
    const uint32_t buffers = in.U32();
    if (in.Short || !in.Has(uint64_t(buffers) * kBufferHeaderBytes)) return load.Fail("more buffers than the chunk holds");
    KX_TnLBuffer** tail = &batch.First;
    for (uint32_t b = 0; b < buffers; ++b) {
      auto* buffer = static_cast<KX_TnLBuffer*>(KX_malloc(sizeof(KX_TnLBuffer)));
      if (!buffer) return load.Fail("no memory for a device buffer");
      *tail = buffer;
      tail = &buffer->Next;
      if (!ReadBuffer(load, in, record, *buffer, firstForm, software, seg)) return false;
    }
  }
  if (n > 0 && n != uint32_t(record.NumVertices)) return load.Fail("device collapse tables of another vertex count");
  return true;
}
