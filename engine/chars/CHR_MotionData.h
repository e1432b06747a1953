// Motion data files: named takes of bone key tracks (ANM with the engine's
// full keys, ANB with compact absolute keys), morph targets (MRP, MR2) with
// their device vertex buffers, and the skinning weights of a skeleton layer.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

struct KX_RotKey;
struct KX_VectorKey;
struct KX_Vertex;
struct CHR_CharacterLayer;

inline constexpr int32_t CHR_TAKE_NAME_SIZE = 26;  // 25 bytes in the file and an end

// ANB keys as the file stores them.
struct CHR_CompactRotKey {
  int32_t Frame;
  float Rotation[4];  // absolute quaternion x, y, z, w
};
struct CHR_CompactVectorKey {
  int32_t Frame;
  float Value[3];
};

// The keys of one bone; track i animates segment i of the model. ANM tracks
// hold the engine's full keys (lent to the mesh as they are), ANB tracks the
// compact ones (copied into the bones model).
struct CHR_BoneTrack {
  int32_t NumRotKeys;
  union {
    KX_RotKey* RotKeys;
    CHR_CompactRotKey* CompactRotKeys;
  };
  int32_t NumPosKeys;
  union {
    KX_VectorKey* PosKeys;
    CHR_CompactVectorKey* CompactPosKeys;
  };
  int32_t NumScaleKeys;
  union {
    KX_VectorKey* ScaleKeys;
    CHR_CompactVectorKey* CompactScaleKeys;
  };
};

struct CHR_MotionTake {
  char Name[CHR_TAKE_NAME_SIZE];
  int32_t NumTracks;
  int32_t NumFrames;  // the take's last key frame
  CHR_BoneTrack* Tracks;
};

// The takes of an ANM or ANB layer.
struct CHR_MotionData {
  int32_t NumTakes;
  CHR_MotionTake* Takes;
};

// A morph key's device vertex buffer, laid out like the first buffer record
// of the segment's first material batch.
struct CHR_MorphKeyBuffer {
  IDirect3DVertexBuffer8* Buffer;
};

struct CHR_MorphKey {
  int32_t Frame;
  KX_Vertex* Vertices;                // the track's vertex count; normals at unit length 1,016
  CHR_MorphKeyBuffer* Device;         // null until built
  IDirect3DVertexBuffer8* OwnBuffer;  // first key only: the segment's own buffer while the keys replace it
};

// Track i drives mesh segment i.
struct CHR_MorphTrack {
  int32_t NumKeys;
  int32_t NumVertices;
  CHR_MorphKey* Keys;
};

struct CHR_BoneInfluence {
  int32_t Bone;      // the bones model's segment number
  float Offset[3];   // the vertex in the bone's frame
  float Weight;
};

struct CHR_WeightVertex {
  int32_t NumInfluences;
  CHR_BoneInfluence* Influences;
};

struct CHR_WeightSegment {
  int32_t NumVertices;
  CHR_WeightVertex* Vertices;
};

// Segment i binds the vertices of mesh segment i.
struct CHR_WeightData {
  int32_t NumSegments;
  CHR_WeightSegment* Segments;
};

// The largest rotation, position and scale key counts of the ANB file read
// last; reset when an ANB file starts. They size the bones model's key arrays.
KX_API int32_t CHR_MaxRotKeys;
KX_API int32_t CHR_MaxPosKeys;
KX_API int32_t CHR_MaxScaleKeys;

// Reads the layer's motion data by its animation type (ANM, MRP or MR2,
// ANB; other types read nothing). A file that is missing, broken or does not
// fit the layer's models leaves the layer unanimated (logged); a wrong magic
// is the fatal error "Incorrect Motion data file".
KX_API void CHR_LoadMotionData(CHR_CharacterLayer* layer, const char* fileName, int32_t type, int32_t layerIndex);
// The weights of the named file, or null when it cannot be opened (fatal
// "Cannot open file"), is broken, or memory is short.
KX_API CHR_WeightData* CHR_ReadWeights(const char* fileName);
