// Morph data files (MRP: one track, MR2: several): whole vertex sets per key,
// and the device vertex buffers built for each key so that a morph frame on
// the device only changes two stream bindings and one shader constant.
#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "CHR_MotionDataInternal.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

// Reads morph tracks from a file and prepares a device vertex buffer for each of their keys.
// CHR_ReadMorphData picks the track count by the magic, fills the tracks with ReadKeys, lets
// Misfit compare them with the layer's mesh, and only then stores them in the layer and calls
// BuildDeviceKeys. That step notes each segment's own buffer in the first key's OwnBuffer, because
// later frames may bind key buffers in its place. CHR_FreeMorphTracks relies on that note to
// restore the segment, so it needs the mesh while its segment buffers still exist.
void CHR_ReadMorphData(CHR_CharacterLayer* layer, const char* fileName);

namespace {

constexpr int32_t kMagicSize = 3;
constexpr uint64_t kMorphVertexBytes = 9;  // three i16 positions, three i8 normals
constexpr int16_t kNormalScale = 8;        // file normals of length 127 become 1,016
constexpr uint32_t kPositionOffset = 0;
constexpr uint32_t kNormalOffset = 12;
// A full file normal of 127 is stored as 1,016 and reaches the device as 1,016 / 1,024, about
// 0.992.
constexpr float kNormalToFloat = 1.0f / 1024.0f;
constexpr uint32_t kShaderVersion10 = D3DVS_VERSION(1, 0);

// A key takes 4 bytes of frame number plus 9 per vertex, so 10 keys of 100 vertices need 10 * 904
// = 9,040 bytes left in the file. On failure the track keeps what it has so far, and the caller
// frees it.
bool ReadKeys(CHR_DataReader& in, CHR_MorphTrack& track) {
  const uint32_t keys = in.U32();
  const uint32_t vertices = in.U32();
  if (!in.Fits(keys, 4 + kMorphVertexBytes * uint64_t(vertices))) return false;
  const uint64_t vertexBytes = uint64_t(vertices) * sizeof(KX_Vertex);
  if (vertexBytes > UINT32_MAX || uint64_t(keys) * sizeof(CHR_MorphKey) > UINT32_MAX) return false;
  track.Keys = static_cast<CHR_MorphKey*>(KX_malloc(uint32_t(uint64_t(keys) * sizeof(CHR_MorphKey))));
  if (!track.Keys) return false;
  // Set only once Keys exists. Keys not yet reached must hold null pointers, since freeing a
  // half-read track walks all NumKeys of them.
  track.NumKeys = CHR_Count(keys);
  track.NumVertices = CHR_Count(vertices);
  for (int32_t k = 0; k < track.NumKeys; ++k) {
    CHR_MorphKey& key = track.Keys[k];
    key.Frame = in.I32();
    key.Vertices = static_cast<KX_Vertex*>(KX_malloc(uint32_t(vertexBytes)));
    if (!key.Vertices) return false;
    for (int32_t v = 0; v < track.NumVertices; ++v) {
      KX_Vertex& vertex = key.Vertices[v];
      for (float& p : vertex.Position) p = float(in.I16());
      for (int16_t& n : vertex.Normal) n = int16_t(in.I8() * kNormalScale);
    }
  }
  return in.Ok();
}

// Why the tracks cannot drive the mesh, or null when they fit it: track i
// drives segment i, vertex for vertex.
const char* Misfit(const CHR_MorphTrack* tracks, int32_t count, const KX_Object* mesh) {
  if (!mesh) return "no mesh";
  if (count > mesh->NumSegments) return "more tracks than mesh segments";
  // Fewer tracks than segments is accepted; the remaining segments are simply not driven.
  for (int32_t i = 0; i < count; ++i)
    if (tracks[i].NumVertices != mesh->Segments[i].NumVertices) return "a track of another vertex count";
  return nullptr;
}

// WriteVertex uses fixed offsets, so the position must be plain XYZ: 12 bytes, with the normal
// right behind it. Blend weights or a transformed position would shift the normal. The stride must
// reach 24 bytes.
bool HasPositionAndNormal(const KX_TnLBuffer& record) {
  return (record.VertexFormat & D3DFVF_POSITION_MASK) == D3DFVF_XYZ && (record.VertexFormat & D3DFVF_NORMAL) &&
         record.Stride >= kNormalOffset + 3 * sizeof(float);
}

void WriteVertex(uint8_t* slot, const KX_Vertex& v) {
  float normal[3];
  for (int c = 0; c < 3; ++c) normal[c] = float(v.Normal[c]) * kNormalToFloat;
  std::memcpy(slot + kPositionOffset, v.Position, sizeof v.Position);
  std::memcpy(slot + kNormalOffset, normal, sizeof normal);
}

// One key's buffer: the record's vertices with the key's positions and
// normals written where each record vertex came from.
IDirect3DVertexBuffer8* BuildKeyBuffer(const KX_TnLBuffer& record, IDirect3DVertexBuffer8* own, const CHR_MorphKey& key,
                                       int32_t keyVertices, const KX_D3DSegmentBuffer& first) {
  // Compared unsigned because D3DVS_VERSION sets the top bits (0xFFFE0100 for 1.0), which would be
  // negative as a signed number.
  const int32_t software = uint32_t(KX_Globals.VertexShaderVersion) < kShaderVersion10 ? 1 : 0;
  IDirect3DVertexBuffer8* buffer = KX_MakeVertexBuffer(record.VertexFormat, record.Stride, record.VertexCount, software);
  if (!buffer) return nullptr;
  auto* source = static_cast<const uint8_t*>(KX_LockVertexBuffer(own));
  auto* target = static_cast<uint8_t*>(KX_LockVertexBuffer(buffer));
  if (source && target) {
    const size_t stride = record.Stride;
    // The whole record is copied first, so whatever else a vertex holds beyond position and normal
    // stays as in the segment's own buffer.
    std::memcpy(target, source, stride * size_t(record.VertexCount));
    for (int32_t j = 0; j < record.VertexCount; ++j) {
      const uint32_t from = record.SourceVertices[j];
      // A vertex whose origin lies outside the key keeps its copied values.
      if (from >= uint32_t(keyVertices)) continue;
      // Progressive meshes keep their device vertices by rank.
      int32_t slot = j;
      // With VertexRank[3] = 7, the key vertex named by SourceVertices[3] is written to slot 7.
      // Entries past the rank table get -1 and are skipped.
      if (first.VertexRank) slot = j < first.NumVertices ? first.VertexRank[j] : -1;
      if (slot < 0 || slot >= record.VertexCount) continue;
      WriteVertex(target + stride * size_t(slot), key.Vertices[from]);
    }
  } else {
    KX_LOG("Morph buffers: a key buffer could not be locked");
  }
  if (target) KX_UnlockVertexBuffer(buffer);
  if (source) KX_UnlockVertexBuffer(own);
  return buffer;
}

void BuildDeviceKeys(CHR_CharacterLayer& layer) {
  KX_Object* mesh = layer.Mesh;
  if (!mesh || !mesh->SegmentBuffers) return;
  for (int32_t i = 0; i < layer.NumMorphTracks; ++i) {
    CHR_MorphTrack& track = layer.MorphTracks[i];
    KX_TnLBuffer* record = CHR_FirstSegmentRecord(mesh, i);
    if (!record || track.NumKeys < 1) continue;
    if (!record->SourceVertices || !HasPositionAndNormal(*record)) {
      KX_LOG("Morph buffers: segment %i's buffer has no vertex origins, positions or normals", i);
      continue;
    }
    IDirect3DVertexBuffer8* own = record->VertexBuffer;
    // Noted before any key buffer is built, and used as the copy source for every key. It still
    // belongs to the segment: freeing the tracks hands it back and does not release it.
    track.Keys[0].OwnBuffer = own;
    for (int32_t k = 0; k < track.NumKeys; ++k) {
      CHR_MorphKey& key = track.Keys[k];
      key.Device = static_cast<CHR_MorphKeyBuffer*>(KX_malloc(sizeof(CHR_MorphKeyBuffer)));
      if (!key.Device) continue;
      key.Device->Buffer = BuildKeyBuffer(*record, own, key, track.NumVertices, mesh->SegmentBuffers[0]);
    }
  }
}

}  // namespace

// Only the first batch is reached, so morph buffers are built and restored for that one alone.
KX_TnLBuffer* CHR_FirstSegmentRecord(KX_Object* mesh, int32_t segment) {
  if (!mesh || !mesh->SegmentBuffers || segment < 0 || segment >= mesh->NumSegments) return nullptr;
  const KX_D3DSegmentBuffer& r = mesh->SegmentBuffers[segment];
  if (r.BatchCount < 1 || !r.Batches) return nullptr;
  return r.Batches[0].First;
}

void CHR_FreeMorphTracks(CHR_MorphTrack* tracks, int32_t count, KX_Object* mesh) {
  if (!tracks) return;
  for (int32_t i = 0; i < count; ++i) {
    CHR_MorphTrack& track = tracks[i];
    if (track.NumKeys > 0 && track.Keys && track.Keys[0].OwnBuffer) {
      // The segment's own buffer goes back before the key buffers are released.
      if (KX_TnLBuffer* record = CHR_FirstSegmentRecord(mesh, i)) {
        record->VertexBuffer = track.Keys[0].OwnBuffer;
        // Cleared so that the second stream cannot go on naming a key buffer released below.
        record->VertexBuffer2 = nullptr;
      }
    }
    for (int32_t k = 0; k < track.NumKeys && track.Keys; ++k) {
      CHR_MorphKey& key = track.Keys[k];
      if (key.Vertices) KX_free(key.Vertices);
      if (key.Device) {
        KX_FreeVertexBuffer(key.Device->Buffer);
        KX_free(key.Device);
      }
    }
    if (track.Keys) KX_free(track.Keys);
  }
  KX_free(tracks);
}

void CHR_ReadMorphData(CHR_CharacterLayer* layer, const char* fileName) {
  KXLIB_File* file = KXLIB_fopen(fileName);
  if (!file) {
    KX_LOG("Motion data file %s not found: the layer is not animated", fileName);
    return;
  }
  CHR_DataReader in(file);
  char magic[kMagicSize];
  in.Bytes(magic, kMagicSize);
  // An MRP file has no track count; its single track follows the magic directly.
  uint32_t count = 1;
  if (std::memcmp(magic, "MR2", kMagicSize) == 0) {
    count = in.U32();
  } else if (std::memcmp(magic, "MRP", kMagicSize) != 0) {
    KXLIB_fclose(file);
    KX_FatalError("Incorrect Motion data file", fileName);
    return;
  }
  const int32_t n = CHR_Count(count);
  CHR_MorphTrack* tracks = nullptr;
  // Each track starts with two 32-bit counts, so 8 bytes is the least it can take.
  bool read = in.Fits(count, 8) && uint64_t(count) * sizeof(CHR_MorphTrack) <= UINT32_MAX;
  if (read) {
    tracks = static_cast<CHR_MorphTrack*>(KX_malloc(uint32_t(uint64_t(count) * sizeof(CHR_MorphTrack))));
    read = tracks != nullptr;
  }
  for (int32_t i = 0; read && i < n; ++i) read = ReadKeys(in, tracks[i]);
  // The reader looks straight into the file's buffer, so the file may close only after the last
  // track is read.
  KXLIB_fclose(file);
  const char* why = read ? Misfit(tracks, n, layer->Mesh) : "broken, truncated or too large";
  if (why) {
    KX_LOG("Motion data file %s not loaded: %s", fileName, why);
    // No device keys exist yet and no OwnBuffer is set, so there is nothing to give back and no
    // mesh is passed.
    CHR_FreeMorphTracks(tracks, tracks ? n : 0, nullptr);  // a track read half-way goes too
    return;
  }
  layer->NumMorphTracks = n;
  layer->MorphTracks = tracks;
  BuildDeviceKeys(*layer);
}
