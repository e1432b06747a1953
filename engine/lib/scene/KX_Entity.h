// Entities: placed, transformable instances of objects, their transforms,
// per-frame transform and key-frame posing.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Math.h"

struct KX_Object;
struct KX_LODIndexBuffer;

// The transform block an entity keeps for itself and for each segment of its
// object.
struct KX_EntitySegment {
  float Position[3];
  float Scale[3];
  float Angles[3];      // degrees, as last set or accumulated
  KX_Matrix Rotation;
  int32_t OrthoCount;   // incremental rotations left before re-orthonormalising
};

// Entity Flags bits; the others belong to callers.
enum : uint32_t {
  KX_ENTITY_NOTRANSFORM = 0x4,  // KX_TransformEntity does nothing
  KX_ENTITY_NODRAW = 0x10,      // the drawing routines skip it
  KX_ENTITY_STALE = 0x1000,     // World is rebuilt by the next transform
};
// SegmentFlags bit: the segment's cached local matrix is stale.
enum : uint32_t { KX_ENTITYSEGMENT_STALE = 0x1000 };

struct KX_Entity {
  char* Name;                    // lower-cased copy; null = unnamed
  KX_EntitySegment Transform;    // the entity's own position, scale and rotation
  uint32_t Flags;
  KX_Object* Object;             // not owned
  KX_EntitySegment* SegmentBlocks;  // one per object segment
  uint32_t* SegmentFlags;        // one per object segment
  KX_Matrix* SegmentMatrices;    // cached local matrix per object segment
  float EntityLOD;               // current level-of-detail fraction
  KX_LODIndexBuffer*** LODBuffers[2];  // per segment, per batch: index-buffer chains; null = none
  KX_Matrix World;               // scale, then rotation, then translation
};

// --- Life cycle -------------------------------------------------------------

// A zeroed entity with an identity rotation, flagged stale; null when memory
// is exhausted.
KX_API KX_Entity* KX_AllocEntity(void);
// A new entity showing the object, posed at frame 0; null when any allocation
// fails (nothing is left allocated).
KX_API KX_Entity* KX_CreateEntity(KX_Object* object, const char* name);
// Frees the entity, not its object; nothing for null.
KX_API void KX_FreeEntity(KX_Entity* entity);

// --- Entity transform (mark World stale) ------------------------------------

KX_API void KX_MoveEntity(KX_Entity* entity, float dx, float dy, float dz);
KX_API void KX_PositionEntity(KX_Entity* entity, float x, float y, float z);
KX_API void KX_ScaleEntity(KX_Entity* entity, float sx, float sy, float sz);
KX_API void KX_ScaleEntityAbs(KX_Entity* entity, float sx, float sy, float sz);
KX_API void KX_RotateEntityAbs(KX_Entity* entity, float ax, float ay, float az);
// Turns by (dx, dy, dz) degrees in the entity's own frame.
KX_API void KX_RotateEntity(KX_Entity* entity, float dx, float dy, float dz);

// --- Segment transform (indices unchecked; mark the segment stale) ----------

KX_API void KX_MoveSegment(KX_Entity* entity, int32_t index, float dx, float dy, float dz);
KX_API void KX_PositionSegment(KX_Entity* entity, int32_t index, float x, float y, float z);
KX_API void KX_ScaleSegmentAbs(KX_Entity* entity, int32_t index, float sx, float sy, float sz);
KX_API void KX_RotateSegmentAbs(KX_Entity* entity, int32_t index, float ax, float ay, float az);
KX_API void KX_RotateSegment(KX_Entity* entity, int32_t index, float dx, float dy, float dz);

// --- Flags ------------------------------------------------------------------

KX_API uint32_t KX_GetEntityFlags(KX_Entity* entity);
// Mode 0 sets the bits, 1 clears them, 2 replaces the word; others do nothing.
KX_API void KX_SetEntityFlags(KX_Entity* entity, uint32_t bits, int32_t mode);

// --- Per frame --------------------------------------------------------------

// Rebuilds World when stale and transforms the top-level segments.
KX_API void KX_TransformEntity(KX_Entity* entity);

// Poses every segment from its key tracks at the frame.
KX_API void KX_AnimateEntity(KX_Entity* entity, int32_t frame);
// Poses as KX_AnimateEntity and writes each segment's quaternion (4 floats),
// position before the pivot (3) and scale (3) where it has that track.
KX_API void KX_AnimateEntityStore(KX_Entity* entity, int32_t frame, float* rotations, float* positions,
                                  float* scales);
// Poses each segment at the frame blended from the stored pose by weight.
KX_API void KX_AnimateEntityBlend(KX_Entity* entity, int32_t frame, float* rotations, float* positions,
                                  float* scales, float weight);
KX_API float KX_LinearInterpolate(float a, float b, float t);
