// Inside the transform-and-light conversion and drawing: the work vertex and
// the steps the exported operations are built from.
#pragma once

#include <cstdint>

#include <d3d8.h>

struct KX_Entity;
struct KX_Face;
struct KX_Material;
struct KX_Segment;
struct KX_D3DSegmentBuffer;
struct KX_MaterialBatch;

// One merged vertex of the buffer being built.
struct KX_WorkVertex {
  float Position[3];
  float Normal[3];
  uint32_t Color;  // 0xAARRGGBB
  float U[8];
  float V[8];
  uint32_t Source;  // the segment vertex it came from
};

// Room of the work vertices and the 16-bit index limit a buffer stays below.
inline constexpr int32_t KX_TNL_BUFFER_LIMIT = 65535;
// Vertices of the bump-mapping layout: position, normal, colour, one
// coordinate pair, then the S, T and S x T basis vectors.
inline constexpr uint32_t KX_BUMP_VERTEX_SIZE = 72;
// The rendering method that wants basis vectors and the lightmap method whose
// batches restore depth writes and fog.
inline constexpr int32_t KX_METHOD_BUMP_DOT3_MOD = 131;
inline constexpr int32_t KX_METHOD_LIGHTMAPA = 69;

// The material of a face or batch; null past the table.
KX_Material* KX_TnLMaterial(uint32_t index);
// Device vertex shaders need version 1.0 or above; below it buffers made
// for them use software processing.
bool KX_TnLShadersInSoftware(void);

int32_t KX_CountMaterialRuns(const KX_Segment* segment);
// The index of an equal work vertex, or of the vertex appended.
int32_t KX_AddWorkVertex(const KX_WorkVertex& vertex);
// Adds one face with vertex merging; false when a corner lies outside the
// segment (the face is skipped).
bool KX_AddFaceShared(KX_Segment* segment, int32_t face);
// Turns the work vertices and indices into one record at the end of the
// batch's list.
void KX_BuildTnLBuffer(KX_D3DSegmentBuffer* record, KX_MaterialBatch* batch);
bool KX_AddFaceUnshared(KX_Segment* segment, int32_t face);
void KX_StoreWorkVertex(int32_t slot, const KX_WorkVertex& vertex);
void KX_ConvertSegmentToTnLFast(KX_Segment* segment, KX_D3DSegmentBuffer* record);

// Drawing steps.
void KX_SetSegmentLightsTnL(KX_Entity* entity, KX_Segment* segment);
void KX_SetWorldTransform(const float* matrix);
bool KX_MatrixHasScale(const float* matrix);

// The light record the hardware path fills before handing it to the device.
extern D3DLIGHT8 KX_HardwareLight;
