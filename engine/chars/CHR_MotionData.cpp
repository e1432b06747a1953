// Motion data files of key tracks: ANM takes (the engine's full keys, their
// relative rotations chained into absolute ones) and ANB takes (compact
// absolute keys, with the largest key counts kept for the bones model), and
// the dispatch by a layer's animation type.
#include "CHR_MotionData.h"

#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_MotionDataInternal.h"
#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"

int32_t CHR_MaxRotKeys;
int32_t CHR_MaxPosKeys;
int32_t CHR_MaxScaleKeys;

void CHR_ReadMorphData(CHR_CharacterLayer* layer, const char* fileName);

namespace {

constexpr int32_t kMagicSize = 3;
constexpr int32_t kTakeNameBytes = 25;
constexpr uint64_t kTakeBytes = kTakeNameBytes + 4 + 4;  // name, track count, frame count
constexpr uint64_t kTrackBytes = 3 * 4;                  // three key counts
constexpr uint64_t kAnmRotKeyBytes = 42;
constexpr uint64_t kAnmVectorKeyBytes = 38;
constexpr uint64_t kAnbRotKeyBytes = 20;
constexpr uint64_t kAnbVectorKeyBytes = 16;
constexpr int32_t kSplineParameters = 5;

// A zeroed array of count records; null when it cannot be had (a size beyond
// the allocator's 32-bit reach included).
template <class T>
T* AllocArray(int32_t count) {
  const uint64_t bytes = uint64_t(count > 0 ? count : 0) * sizeof(T);
  if (bytes > UINT32_MAX) return nullptr;
  return static_cast<T*>(KX_malloc(uint32_t(bytes)));
}

// The five spline parameters in the key's order (tension, continuity, bias,
// then the two easing values).
template <class Key>
void ReadSpline(CHR_DataReader& in, Key& key) {
  key.Tension = in.F32();
  key.Continuity = in.F32();
  key.Bias = in.F32();
  in.Floats(key.Unused, kSplineParameters - 3);
}

bool ReadAnmRotKeys(CHR_DataReader& in, CHR_BoneTrack& track) {
  const uint32_t n = in.U32();
  if (!in.Fits(n, kAnmRotKeyBytes)) return false;
  track.RotKeys = AllocArray<KX_RotKey>(CHR_Count(n));
  if (!track.RotKeys) return false;
  track.NumRotKeys = CHR_Count(n);
  for (int32_t k = 0; k < track.NumRotKeys; ++k) {
    KX_RotKey& key = track.RotKeys[k];
    key.Frame = in.I32();
    key.Flags = in.U16();
    ReadSpline(in, key);
    in.Floats(key.Relative, 4);
    // Each rotation is relative to the key before it; the first is absolute.
    if (k == 0)
      std::memcpy(key.Absolute, key.Relative, sizeof key.Absolute);
    else
      KXVIRT_QuaternionMultiply(key.Absolute, track.RotKeys[k - 1].Absolute, key.Relative);
  }
  return in.Ok();
}

bool ReadAnmVectorKeys(CHR_DataReader& in, int32_t& count, KX_VectorKey*& keys) {
  const uint32_t n = in.U32();
  if (!in.Fits(n, kAnmVectorKeyBytes)) return false;
  keys = AllocArray<KX_VectorKey>(CHR_Count(n));
  if (!keys) return false;
  count = CHR_Count(n);
  for (int32_t k = 0; k < count; ++k) {
    keys[k].Frame = in.I32();
    keys[k].Flags = in.U16();
    ReadSpline(in, keys[k]);
    in.Floats(keys[k].Value, 3);
  }
  return in.Ok();
}

bool ReadAnbRotKeys(CHR_DataReader& in, CHR_BoneTrack& track) {
  const uint32_t n = in.U32();
  if (!in.Fits(n, kAnbRotKeyBytes)) return false;
  track.CompactRotKeys = AllocArray<CHR_CompactRotKey>(CHR_Count(n));
  if (!track.CompactRotKeys) return false;
  track.NumRotKeys = CHR_Count(n);
  if (track.NumRotKeys > CHR_MaxRotKeys) CHR_MaxRotKeys = track.NumRotKeys;
  for (int32_t k = 0; k < track.NumRotKeys; ++k) {
    track.CompactRotKeys[k].Frame = in.I32();
    in.Floats(track.CompactRotKeys[k].Rotation, 4);
  }
  return in.Ok();
}

bool ReadAnbVectorKeys(CHR_DataReader& in, int32_t& count, CHR_CompactVectorKey*& keys, int32_t& largest) {
  const uint32_t n = in.U32();
  if (!in.Fits(n, kAnbVectorKeyBytes)) return false;
  keys = AllocArray<CHR_CompactVectorKey>(CHR_Count(n));
  if (!keys) return false;
  count = CHR_Count(n);
  if (count > largest) largest = count;
  for (int32_t k = 0; k < count; ++k) {
    keys[k].Frame = in.I32();
    in.Floats(keys[k].Value, 3);
  }
  return in.Ok();
}

bool ReadTrack(CHR_DataReader& in, bool compact, CHR_BoneTrack& track) {
  if (compact)
    return ReadAnbRotKeys(in, track) &&
           ReadAnbVectorKeys(in, track.NumPosKeys, track.CompactPosKeys, CHR_MaxPosKeys) &&
           ReadAnbVectorKeys(in, track.NumScaleKeys, track.CompactScaleKeys, CHR_MaxScaleKeys);
  return ReadAnmRotKeys(in, track) && ReadAnmVectorKeys(in, track.NumPosKeys, track.PosKeys) &&
         ReadAnmVectorKeys(in, track.NumScaleKeys, track.ScaleKeys);
}

bool ReadTakes(CHR_DataReader& in, bool compact, CHR_MotionData& data) {
  const uint32_t takes = in.U32();
  if (!in.Fits(takes, kTakeBytes)) return false;
  data.Takes = AllocArray<CHR_MotionTake>(CHR_Count(takes));
  if (!data.Takes) return false;
  data.NumTakes = CHR_Count(takes);
  for (int32_t t = 0; t < data.NumTakes; ++t) {
    CHR_MotionTake& take = data.Takes[t];
    in.Bytes(take.Name, kTakeNameBytes);
    take.Name[kTakeNameBytes] = 0;
    const uint32_t tracks = in.U32();
    take.NumFrames = in.I32();
    if (!in.Fits(tracks, kTrackBytes)) return false;
    take.Tracks = AllocArray<CHR_BoneTrack>(CHR_Count(tracks));
    if (!take.Tracks) return false;
    take.NumTracks = CHR_Count(tracks);
    for (int32_t i = 0; i < take.NumTracks; ++i)
      if (!ReadTrack(in, compact, take.Tracks[i])) return false;
  }
  return in.Ok();
}

// The takes of an ANM or ANB file; null (logged) when it is missing or
// broken, or after the fatal error of a wrong magic.
CHR_MotionData* ReadTakeFile(const char* fileName, const char* magic, bool compact) {
  KXLIB_File* file = KXLIB_fopen(fileName);
  if (!file) {
    KX_LOG("Motion data file %s not found: the layer is not animated", fileName);
    return nullptr;
  }
  CHR_DataReader in(file);
  char found[kMagicSize];
  in.Bytes(found, kMagicSize);
  if (std::memcmp(found, magic, kMagicSize) != 0) {
    KXLIB_fclose(file);
    KX_FatalError("Incorrect Motion data file", fileName);
    return nullptr;
  }
  auto* data = static_cast<CHR_MotionData*>(KX_malloc(sizeof(CHR_MotionData)));
  const bool read = data && ReadTakes(in, compact, *data);
  KXLIB_fclose(file);
  if (!read) {
    KX_LOG("Motion data file %s not loaded: broken, truncated or too large", fileName);
    CHR_FreeMotionData(data);
    return nullptr;
  }
  return data;
}

}  // namespace

void CHR_FreeMotionData(CHR_MotionData* data) {
  if (!data) return;
  for (int32_t t = 0; t < data->NumTakes && data->Takes; ++t) {
    CHR_MotionTake& take = data->Takes[t];
    for (int32_t i = 0; i < take.NumTracks && take.Tracks; ++i) {
      CHR_BoneTrack& track = take.Tracks[i];
      // ANM and ANB keys share the same slots.
      if (track.RotKeys) KX_free(track.RotKeys);
      if (track.PosKeys) KX_free(track.PosKeys);
      if (track.ScaleKeys) KX_free(track.ScaleKeys);
    }
    if (take.Tracks) KX_free(take.Tracks);
  }
  if (data->Takes) KX_free(data->Takes);
  KX_free(data);
}

void CHR_CheckTakes(CHR_CharacterLayer& layer, int32_t segments, const char* model) {
  if (!layer.Takes) return;
  for (int32_t t = 0; t < layer.Takes->NumTakes; ++t)
    if (layer.Takes->Takes[t].NumTracks > segments) {
      KX_LOG("Motion data file %s: take %s has %i tracks for %i segments of %s: the layer is not animated",
             layer.AnimFile, layer.Takes->Takes[t].Name, layer.Takes->Takes[t].NumTracks, segments, model);
      CHR_FreeMotionData(layer.Takes);
      layer.Takes = nullptr;
      return;
    }
}

void CHR_LoadMotionData(CHR_CharacterLayer* layer, const char* fileName, int32_t /*type*/, int32_t /*layerIndex*/) {
  if (!layer || !fileName) return;
  switch (layer->AnimationType) {
    case CHR_ANIM_ANM:
      layer->Takes = ReadTakeFile(fileName, "ANM", false);
      // Track i animates mesh segment i.
      CHR_CheckTakes(*layer, layer->Mesh ? layer->Mesh->NumSegments : 0, layer->MeshFile);
      break;
    case CHR_ANIM_MRP:
      CHR_ReadMorphData(layer, fileName);
      break;
    case CHR_ANIM_ANB:
      // Reset for every ANB file, so the bones model is sized by its own file.
      CHR_MaxRotKeys = CHR_MaxPosKeys = CHR_MaxScaleKeys = 0;
      layer->Takes = ReadTakeFile(fileName, "ANB", true);
      break;
    default:  // ANS and ATTACHED layers have no motion data
      break;
  }
}
