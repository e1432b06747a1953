// Hardware transform-and-light drawing: the device material and light last
// loaded, the segments' device-buffer records and the entities' level-of-detail
// index buffers.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

struct KX_Object;
struct KX_Entity;
struct KX_Segment;
struct KX_Material;

KX_API D3DMATERIAL8 KXD3D_Material;

// One device vertex buffer and one device index buffer of a material batch.
struct KX_TnLBuffer {
  int32_t VertexCount;
  int32_t IndexCount;                    // a triangle list
  IDirect3DVertexBuffer8* VertexBuffer;  // stream 0
  IDirect3DVertexBuffer8* VertexBuffer2; // stream 1; null unless morphing sets it
  IDirect3DIndexBuffer8* IndexBuffer;
  uint16_t* IndexCopy;                   // the indices again, for level of detail
  uint32_t VertexFormat;                 // bit 0: extra bytes, drawn through a vertex shader only
  uint32_t Stride;
  KX_TnLBuffer* Next;                    // next record of the same batch
  int32_t FirstVertex;                   // number of its first vertex in the segment
  int32_t Software;                      // made for software vertex processing
  uint32_t* SourceVertices;              // per buffer vertex: the segment vertex it came from
};

struct KX_MaterialBatch {
  uint32_t Material;
  KX_TnLBuffer* First;
};

// One per segment, in an array the object owns.
struct KX_D3DSegmentBuffer {
  int32_t BatchCount;
  KX_MaterialBatch* Batches;
  int32_t* CollapseMap;   // progressive-mesh arrays from the model file; may be null
  int32_t* VertexRank;
  int32_t NumVertices;
  int32_t NumTriangles;
  int32_t Reordered;      // low byte used
};

// One per buffer record of a batch, chained like the records.
struct KX_LODIndexBuffer {
  IDirect3DIndexBuffer8* IndexBuffer;
  int32_t Unused;
  int32_t IndexCount;     // indices written for the current level of detail
  KX_LODIndexBuffer* Next;
};

// Frees the object's device-buffer records and leaves SegmentBuffers null.
KX_API void KX_FreeD3DSegmentBuffer(KX_Object* object);
// Creates the entity's two level-of-detail index-buffer sets.
KX_API void KX_MakeLODBuffers(KX_Entity* entity);
// Releases both level-of-detail sets and leaves them null.
KX_API void KX_FreeLODBuffers(KX_Entity* entity);

// Switches the hardware transform-and-light pipeline on or off; a change
// empties the rendering methods' state cache.
KX_API void KX_SetD3DPipeline(int32_t on);

// --- Conversion ----------------------------------------------------------------

// Creates the object's records and converts every segment into them.
KX_API void KX_ConvertObjectToTnL(KX_Object* object);
KX_API void KX_ConvertSegmentToTnL(KX_Segment* segment, KX_D3DSegmentBuffer* record);
// The same without vertex merging: each batch's buffer has one vertex per
// segment vertex and the corner numbers as indices.
KX_API void KX_ConvertObjectToTnLFast(KX_Object* object);
// Sorts the faces by material, moving their extra coordinates with them.
KX_API void KX_SortMaterials(KX_Segment* segment);
// Fills the tangent-space basis vectors of a buffer of 72-byte bump vertices.
KX_API void KX_CreateBasisVectors(IDirect3DVertexBuffer8* vertices, IDirect3DIndexBuffer8* indices);

// --- Drawing -------------------------------------------------------------------

// Draws every visible segment of the entity with the device's transform and
// lighting; nothing for a hidden entity.
KX_API void KX_RenderEntityTnL(KX_Entity* entity);
KX_API void KX_RenderSegmentTnL(KX_Entity* entity, KX_Segment* segment);
KX_API void KX_DrawSegmentBuffer(KX_D3DSegmentBuffer* record);
// The same with the entity's level-of-detail index buffers.
KX_API void KX_DrawSegmentBufferLOD(KX_Entity* entity, int32_t segment, KX_D3DSegmentBuffer* record);
// Loads KXD3D_Material from the engine material and sets it on the device.
KX_API void KX_SetD3DMaterial(KX_Material* material);
// Sets the device world matrix (16 floats).
KX_API void KX_SetWorldMatrix(const float* matrix);
