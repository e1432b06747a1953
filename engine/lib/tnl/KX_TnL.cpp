/*
 * Frees an object's device-buffer records, makes and frees the level-of-detail index buffers of an
 * entity, and switches device state between the two drawing paths. An object's records hold
 * batches that chain buffer records, and each of an entity's sets mirrors that shape with one node
 * per buffer record. The sets are sized from the records, so they are made after conversion and
 * must be freed before the records, whose batch counts guide the release. The pipeline switch
 * touches neither and works through KX_Globals.
 */
#include "KX_TnL.h"

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"

void KX_FreeD3DSegmentBuffer(KX_Object* object) {
  KX_D3DSegmentBuffer* records = object->SegmentBuffers;
  if (!records) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_D3DSegmentBuffer& r = records[s];
    if (r.CollapseMap) KX_free(r.CollapseMap);
    if (r.VertexRank) KX_free(r.VertexRank);
    for (int32_t b = 0; b < r.BatchCount && r.Batches; ++b) {
      KX_TnLBuffer* chunk = r.Batches[b].First;
      while (chunk) {
        KX_TnLBuffer* next = chunk->Next;
        if (chunk->VertexBuffer) chunk->VertexBuffer->Release();
        if (chunk->IndexBuffer) chunk->IndexBuffer->Release();
        if (chunk->IndexCopy) KX_free(chunk->IndexCopy);
        if (chunk->SourceVertices) KX_free(chunk->SourceVertices);
        KX_free(chunk);
        chunk = next;
      }
    }
    if (r.Batches) KX_free(r.Batches);
  }
  KX_free(records);
  object->SegmentBuffers = nullptr;
}

void KX_MakeLODBuffers(KX_Entity* entity) {
  entity->EntityLOD = 0.0f;
  const KX_Object* object = entity->Object;
  if (!object || !object->SegmentBuffers || object->NumSegments <= 0) return;
  const size_t segments = size_t(object->NumSegments);
  for (KX_LODIndexBuffer***& set : entity->LODBuffers) {
    if (set) continue;  // already made
    set = static_cast<KX_LODIndexBuffer***>(KX_malloc(sizeof(KX_LODIndexBuffer**) * segments));
    if (!set) return;
    for (size_t s = 0; s < segments; ++s) {
      const KX_D3DSegmentBuffer& record = object->SegmentBuffers[s];
      // A slot skipped here is not written, nor is the last node's Next, so the null tests that
      // end later walks rely on KX_malloc returning zeroed memory.
      if (record.BatchCount <= 0) continue;
      set[s] = static_cast<KX_LODIndexBuffer**>(KX_malloc(sizeof(KX_LODIndexBuffer*) * size_t(record.BatchCount)));
      if (!set[s]) continue;
      for (int32_t b = 0; b < record.BatchCount; ++b) {
        const KX_MaterialBatch& batch = record.Batches[b];
        const KX_Material* material = KX_TnLMaterial(batch.Material);
        // The same test KX_BuildTnLBuffer uses for the vertex buffers, so both are made for the
        // same kind of vertex processing.
        const int32_t software = material && material->VertexShaderName[0] && KX_TnLShadersInSoftware() ? 1 : 0;
        KX_LODIndexBuffer** tail = &set[s][b];
        for (const KX_TnLBuffer* chunk = batch.First; chunk; chunk = chunk->Next) {
          auto* node = static_cast<KX_LODIndexBuffer*>(KX_malloc(sizeof(KX_LODIndexBuffer)));
          if (!node) break;
          // The record's full index count is enough for every level, because BuildNode only drops
          // or remaps triangles.
          node->IndexBuffer = KX_MakeIndexBuffer(chunk->IndexCount, software);
          node->IndexCount = chunk->IndexCount;
          *tail = node;
          tail = &node->Next;
        }
      }
    }
  }
}

void KX_FreeLODBuffers(KX_Entity* entity) {
  entity->EntityLOD = 0.0f;
  const KX_Object* object = entity->Object;
  for (KX_LODIndexBuffer***& set : entity->LODBuffers) {
    if (!set) continue;
    for (int32_t s = 0; object && s < object->NumSegments; ++s) {
      KX_LODIndexBuffer** batches = set[s];
      if (!batches) continue;
      const int32_t count = object->SegmentBuffers ? object->SegmentBuffers[s].BatchCount : 0;
      for (int32_t b = 0; b < count; ++b) {
        KX_LODIndexBuffer* node = batches[b];
        while (node) {
          KX_LODIndexBuffer* next = node->Next;
          if (node->IndexBuffer) node->IndexBuffer->Release();
          KX_free(node);
          node = next;
        }
      }
      KX_free(batches);
    }
    KX_free(set);
    set = nullptr;
  }
}

namespace {
constexpr DWORD kTextureStages = 8;
}  // namespace

void KX_SetD3DPipeline(int32_t on) {
  KX_GlobalsRecord& g = KX_Globals;
  if (on == g.D3DPipeline) return;
  g.D3DPipeline = on;
  // Reset before the device test, so the cached method state is forgotten even when no device
  // exists yet.
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
  IDirect3DDevice8* device = g.Device;
  if (!device) return;
  if (on) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return;
  }
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  // A plain stage number makes each stage read the coordinate set of its own number and clears any
  // coordinate-generation flag held in the same state.
  for (DWORD stage = 0; stage < kTextureStages; ++stage)
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
}
