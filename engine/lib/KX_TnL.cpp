/*
 * Releases the Direct3D vertex and index buffers hung on objects and entities, and switches the
 * device between hardware and software vertex processing. An object's segment records own chains
 * of buffers per batch; an entity's level-of-detail sets run parallel to them and borrow their
 * batch counts. Entity sets must therefore be freed while the object's records still exist.
 */
#include "KX_TnL.h"

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Object.h"

D3DMATERIAL8 KXD3D_Material;
D3DLIGHT8 KX_HardwareLight;

void KX_FreeD3DSegmentBuffer(KX_Object* object) {
  KX_D3DSegmentBuffer* records = object->SegmentBuffers;
  if (!records) return;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_D3DSegmentBuffer& r = records[s];
    if (r.CollapseMap) KX_free(r.CollapseMap);
    if (r.VertexRank) KX_free(r.VertexRank);
    // A batch count can stand without its array, so the loop tests both.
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
  // Null makes a second call return at once.
  object->SegmentBuffers = nullptr;
}

// Least stand-in until the device buffers exist: no index buffer can be made
// yet, so only the level-of-detail word is cleared and both sets stay null.
void KX_MakeLODBuffers(KX_Entity* entity) { entity->EntityLOD = 0.0f; }

void KX_FreeLODBuffers(KX_Entity* entity) {
  entity->EntityLOD = 0.0f;
  const KX_Object* object = entity->Object;
  for (KX_LODIndexBuffer***& set : entity->LODBuffers) {
    if (!set) continue;
    for (int32_t s = 0; object && s < object->NumSegments; ++s) {
      KX_LODIndexBuffer** batches = set[s];
      if (!batches) continue;
      // The sets store no length of their own. Once SegmentBuffers is gone the count is 0, and the
      // nodes would be dropped without releasing their index buffers.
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
  // Resetting both remembered values keeps state from the previous path from matching the next
  // method or material.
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
  // A bare stage number has no generation flags in its high word, so stage 3 reads coordinate set
  // 3 as supplied.
  for (DWORD stage = 0; stage < kTextureStages; ++stage)
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
}
