// Volumes of engine entities and animated characters: one part per device
// buffer of the source object, its adjacency found once, rebuilt for each
// new light position; and the freeing every kind of volume shares.
#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_MotionData.h"
#include "KXSE_Internal.h"
#include "KX_Entity.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_VertexBuffer.h"

// Makes, rebuilds and frees shadow volumes, and routes a build to the level, character or entity
// code. Initialising makes one part for each device buffer of the source object and finds its
// adjacency; building then walks the buffers in the same order, because part and buffer are
// matched by position alone. KXSE_BuildVolume has to follow a successful initialisation and can be
// repeated for new light positions. KXSE_VolumeCount rises when a volume gets its parts, level
// volumes included, and falls in KXSE_FreeVolume.
int32_t KXSE_VolumeCount;

// Declared with the BSP volumes.
void KXSE_BuildBSPVolume(KXSE_Volume* volume, float x, float y, float z);

namespace {

// Each lit triangle gives at most 3 + 3 + 18 vertices: 8 per source index.
constexpr int32_t kVerticesPerIndex = 8;
constexpr uint32_t kStride = sizeof(float) * 3;

void* AllocZeroed(uint64_t bytes) {
  // The allocator takes a 32-bit size, so a larger request is refused here instead of being cut
  // short by the cast below.
  if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
  return KX_malloc(uint32_t(bytes));
}

// A part's adjacency and room for the volume of one source buffer.
void InitializePart(KXSE_SegmentVolume& part, KX_TnLBuffer* record, uint32_t flags) {
  const int32_t indexCount = record->IndexCount > 0 ? record->IndexCount : 0;
  const int32_t triangles = indexCount / 3;
  // 300 source indices are 100 triangles of up to 24 vertices, so room is 2,400 vertices or 28,800
  // bytes.
  const int64_t room = int64_t(indexCount) * kVerticesPerIndex;
  if (flags & KXSE_STATIC) {
    const int32_t wasWriteOnly = KX_Globals.WriteOnlyBuffers;
    KX_Globals.WriteOnlyBuffers = 1;
    part.VertexBuffer = room > 0 && room <= INT32_MAX ? KX_MakeVertexBuffer(D3DFVF_XYZ, kStride, int32_t(room), 0)
                                                      : nullptr;
    KX_Globals.WriteOnlyBuffers = wasWriteOnly;
    // With 16-bit indices a buffer of more than 65,535 vertices is not made:
    // such a part is kept in memory like a moving one.
    if (!part.VertexBuffer && room > 0)
      KX_LOG("Shadow volume: a part of %i source indices is kept in memory, not in a device buffer", indexCount);
  }
  // Reached by moving parts and by static ones whose buffer was not made, so a part writes either
  // to device memory or to this array.
  if (!part.VertexBuffer) part.Vertices = static_cast<float*>(AllocZeroed(uint64_t(room) * kStride));
  part.Adjacency = static_cast<uint16_t*>(AllocZeroed(uint64_t(triangles) * 4 * sizeof(uint16_t)));
  // BuildPart leaves a part without adjacency empty.
  if (!part.Adjacency) return;
  KXSE_Indices indices{KX_LockIndexBuffer(record->IndexBuffer, 0), KX_Settings.Index32 != 0};
  if (indices.Data) {
    KXSE_FindAdjacency(indices, indexCount, part.Adjacency);
    KX_UnlockIndexBuffer(record->IndexBuffer);
  } else {
    // With unreadable indices each edge is marked open, so lit triangles get all their side quads.
    // The lit flags need no value here, since Emit sets them before reading them.
    for (int32_t t = 0; t < triangles; ++t)
      for (int k = 0; k < 3; ++k) part.Adjacency[t * 4 + k] = KXSE_NO_NEIGHBOUR;
  }
}

// Builds one part from a source buffer's positions and indices.
void BuildPart(KXSE_SegmentVolume& part, const KXSE_Light& light, uint32_t flags, const float* world,
               IDirect3DVertexBuffer8* vertices, uint32_t stride, int32_t vertexCount, KX_TnLBuffer* record) {
  std::memcpy(part.DrawMatrix, world, sizeof(KX_Matrix));
  std::memcpy(part.CullMatrix, world, sizeof(KX_Matrix));
  // The counts are cleared before anything can fail, so a part that cannot be built keeps no
  // triangles from the last light.
  part.VertexCount = 0;
  part.TriangleCount = 0;
  // A vertex shorter than 12 bytes cannot hold a position.
  if (!part.Adjacency || !vertices || stride < kStride) return;
  const auto* positions = static_cast<const uint8_t*>(KX_LockVertexBuffer(vertices));
  KXSE_Indices indices{KX_LockIndexBuffer(record->IndexBuffer, 0), KX_Settings.Index32 != 0};
  float* out = part.Vertices;
  if (part.VertexBuffer) out = static_cast<float*>(KX_LockVertexBuffer(part.VertexBuffer));
  if (positions && indices.Data && out) {
    part.VertexCount = KXSE_EmitVolume(light, flags, positions, stride, vertexCount, indices, record->IndexCount,
                                       part.Adjacency, out, &part.Box);
    part.TriangleCount = part.VertexCount / 3;
  }
  // Each unlock is tied to its own lock having worked, as one of the three may fail while the
  // others succeed.
  if (part.VertexBuffer && out) KX_UnlockVertexBuffer(part.VertexBuffer);
  if (indices.Data) KX_UnlockIndexBuffer(record->IndexBuffer);
  if (positions) KX_UnlockVertexBuffer(vertices);
}

void BuildEntityVolume(KXSE_Volume* volume, float x, float y, float z) {
  KX_Object* object = volume->Entity->Object;
  int32_t next = 0;
  int32_t lastSegment = -1;
  KXSE_Light light{};
  KXSE_ForEachBuffer(object, [&](int32_t s, KX_TnLBuffer* record) {
    // Guards the part array in case the object now has more buffers than were counted at
    // initialising.
    if (next >= volume->PartCount) return;
    const float* world = object->Segments[s].WorldMatrix;
    // Buffers of one segment share its world matrix, so the light, which costs a matrix inverse,
    // is worked out again only when the segment changes.
    if (s != lastSegment) light = KXSE_LightInSpace(world, x, y, z, volume->Extrusion);
    lastSegment = s;
    BuildPart(volume->Parts[next++], light, volume->Flags, world, record->VertexBuffer, record->Stride,
              record->VertexCount, record);
  });
}

// A morphed character: posed now, its positions copied into each segment's
// own vertex buffer (the one the first key of the segment's morph track
// keeps), and built from there.
void BuildCharacterVolume(KXSE_Volume* volume, float x, float y, float z) {
  CHR_CharacterEntity* character = volume->Character;
  if (!character->Type || !character->Type->Layers || character->Type->NumLayers < 1) return;
  CHR_CharacterLayer& layer = character->Type->Layers[0];
  KX_Object* mesh = layer.Mesh;
  if (!mesh || !mesh->SegmentBuffers) return;
  KX_SetD3DPipeline(0);
  // The character must be posed before the loop below, which copies the positions held in the
  // segments.
  CHR_AnimateCharacter(character, 0.0f);
  KX_SetD3DPipeline(1);
  int32_t first = 0;  // the part of the segment's first buffer
  for (int32_t s = 0; s < mesh->NumSegments && first < volume->PartCount; ++s) {
    // Parts are numbered over all buffers while a segment is built from its first one. If segment
    // 0 has two buffers, segment 1 starts at part 2, so the full count is needed even for segments
    // that are then passed over.
    int32_t buffers = 0;
    const KX_D3DSegmentBuffer& records = mesh->SegmentBuffers[s];
    for (int32_t b = 0; b < records.BatchCount && records.Batches; ++b)
      for (KX_TnLBuffer* r = records.Batches[b].First; r; r = r->Next) ++buffers;
    KX_TnLBuffer* record = records.Batches && records.BatchCount > 0 ? records.Batches[0].First : nullptr;
    IDirect3DVertexBuffer8* own = nullptr;
    if (layer.AnimationType == CHR_ANIM_MRP && layer.MorphTracks && s < layer.NumMorphTracks) {
      const CHR_MorphTrack& track = layer.MorphTracks[s];
      if (track.NumKeys > 0 && track.Keys) own = track.Keys[0].OwnBuffer;
    }
    KXSE_SegmentVolume& part = volume->Parts[first];
    first += buffers;
    if (!record || !own || record->Stride < kStride) continue;
    const KX_Segment& segment = mesh->Segments[s];
    if (auto* bytes = static_cast<uint8_t*>(KX_LockVertexBuffer(own))) {
      for (int32_t j = 0; j < record->VertexCount && record->SourceVertices; ++j) {
        // SourceVertices maps a buffer vertex back to its segment vertex: if entry 5 is 2, the
        // position of segment vertex 2 goes to byte 5 * Stride. The rest of the vertex is left as
        // it was.
        const uint32_t from = record->SourceVertices[j];
        if (from < uint32_t(segment.NumVertices))
          std::memcpy(bytes + size_t(j) * record->Stride, segment.Vertices[from].Position, kStride);
      }
      // The buffer is released before BuildPart, which locks it again as its source.
      KX_UnlockVertexBuffer(own);
    }
    const KXSE_Light light = KXSE_LightInSpace(segment.WorldMatrix, x, y, z, volume->Extrusion);
    BuildPart(part, light, volume->Flags, segment.WorldMatrix, own, record->Stride, record->VertexCount, record);
  }
}

}  // namespace

void KXSE_InitializeEntityVolume(KXSE_Volume* volume, KX_Entity* entity, uint32_t flags, float extrusion) {
  if (!volume || !entity || !entity->Object || !entity->Object->SegmentBuffers) return;
  int32_t parts = 0;
  // Counted first so that the parts can be one block; the second walk below hands them out in the
  // same order.
  KXSE_ForEachBuffer(entity->Object, [&parts](int32_t, KX_TnLBuffer*) { ++parts; });
  if (parts == 0) return;
  auto* array = static_cast<KXSE_SegmentVolume*>(AllocZeroed(uint64_t(parts) * sizeof(KXSE_SegmentVolume)));
  if (!array) return;
  volume->Parts = array;
  volume->PartCount = parts;
  volume->Entity = entity;
  volume->Flags = flags;
  volume->Extrusion = extrusion;
  ++KXSE_VolumeCount;
  int32_t next = 0;
  KXSE_ForEachBuffer(entity->Object,
                     [&](int32_t, KX_TnLBuffer* record) { InitializePart(array[next++], record, flags); });
}

void KXSE_InitializeCharacterVolume(KXSE_Volume* volume, CHR_CharacterEntity* character, uint32_t flags,
                                    float extrusion) {
  if (!volume || !character || !character->Type || !character->Type->Layers || character->Type->NumLayers < 1 ||
      !character->LayerEntities)
    return;
  KX_Entity* mesh = character->LayerEntities[0];
  switch (character->Type->Layers[0].AnimationType) {
    case CHR_ANIM_ANM:
    case CHR_ANIM_ANS:
    case CHR_ANIM_ANB:
      KXSE_InitializeEntityVolume(volume, mesh, flags, extrusion);
      break;
    case CHR_ANIM_MRP:
      // A morphed mesh changes shape, so the static flag is removed and its parts are kept in
      // memory rather than in device buffers.
      KXSE_InitializeEntityVolume(volume, mesh, (flags & ~uint32_t(KXSE_STATIC)) | KXSE_DYNAMIC, extrusion);
      volume->Character = character;
      // The entity is cleared and the character set, so that KXSE_BuildVolume takes the path that
      // poses the mesh first.
      volume->Entity = nullptr;
      volume->Extrusion = extrusion;
      break;
    default:
      break;
  }
}

// Takes the first source that is set, in the order level, character, entity. A volume without
// parts is ignored.
void KXSE_BuildVolume(KXSE_Volume* volume, float x, float y, float z) {
  if (!volume || !volume->Parts || volume->PartCount < 1) return;
  if (volume->BSPEntity)
    KXSE_BuildBSPVolume(volume, x, y, z);
  else if (volume->Character)
    BuildCharacterVolume(volume, x, y, z);
  else if (volume->Entity && volume->Entity->Object)
    BuildEntityVolume(volume, x, y, z);
}

// Releases the parts of all three kinds of volume, testing each pointer because no kind fills them
// all.
void KXSE_FreeVolume(KXSE_Volume* volume) {
  if (!volume || !volume->Parts) return;
  for (int32_t i = 0; i < volume->PartCount; ++i) {
    KXSE_SegmentVolume& part = volume->Parts[i];
    if (part.Vertices) KX_free(part.Vertices);
    if (part.VertexBuffer) KX_FreeVertexBuffer(part.VertexBuffer);
    if (part.IndexBuffer) KX_FreeIndexBuffer(part.IndexBuffer);
    if (part.Adjacency) KX_free(part.Adjacency);
  }
  KX_free(volume->Parts);
  // With Parts cleared, a second call returns at once and does not lower the count again.
  volume->Parts = nullptr;
  volume->PartCount = 0;
  if (KXSE_VolumeCount > 0) --KXSE_VolumeCount;
}
