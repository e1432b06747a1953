// Entities: life cycle, the entity's and segments' transforms, flags and the
// per-frame transform.
#include "KX_Entity.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_ProgressiveMesh.h"
#include "KX_TnL.h"
#include "KX_Transform.h"
#include "KX_TransformInternal.h"

namespace {

// Incremental rotations between two re-orthonormalisations of a block.
constexpr int32_t kOrthoInterval = 2000;

void Set3(float* v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void Add3(float* v, float x, float y, float z) {
  v[0] += x;
  v[1] += y;
  v[2] += z;
}

// The increments act in the block's own frame before its old rotation:
// z first, then x, then y.
void RotateBlock(KX_EntitySegment& block, float dx, float dy, float dz) {
  // Angles is only a running sum. The matrix is turned by the increments and not rebuilt from
  // Angles, so after turns about mixed axes the two need not describe the same orientation.
  Add3(block.Angles, dx, dy, dz);
  KX_Matrix ry, rx, rz, zx, zxy, turned;
  KX_MatrixRotate(ry, 0.0f, dy, 0.0f);
  KX_MatrixRotate(rx, dx, 0.0f, 0.0f);
  KX_MatrixRotate(rz, 0.0f, 0.0f, dz);
  KX_MatrixThen(rz, rx, zx);
  KX_MatrixThen(zx, ry, zxy);
  // The increment goes in front of the old rotation, which is what makes it a turn in the block's
  // own frame; with the operands swapped it would turn about the outer axes. The result is built
  // in a separate matrix because block.Rotation is still being read as an operand.
  KX_MatrixThen(zxy, block.Rotation, turned);
  std::memcpy(block.Rotation, turned, sizeof(KX_Matrix));
  // Repeated products drift away from a pure rotation through rounding. In a zeroed block the
  // counter goes from 0 to -1 on the first turn, so that turn re-orthonormalises at once and sets
  // 2000; the next time is 2000 turns later, when the counter reaches 0.
  if (--block.OrthoCount < 1) {
    KX_MatrixOrtho(&block);
    block.OrthoCount = kOrthoInterval;
  }
}

// A zeroed array of count records, or null when it cannot be had (a size
// beyond the allocator's 32-bit reach included).
void* AllocArray(int32_t count, size_t size) {
  // A negative count is taken as 0, and the product is formed in 64 bits so that it cannot wrap.
  // For 100,000,000 records of 64 bytes the 6,400,000,000 bytes exceed UINT32_MAX and give null,
  // where a cut to 32 bits would have asked for 2,105,032,704.
  const uint64_t bytes = uint64_t(count < 0 ? 0 : count) * size;
  if (bytes > UINT32_MAX) return nullptr;
  return KX_malloc(uint32_t(bytes));
}

// Replaces the orientation outright, which brings Rotation and Angles back into agreement after
// incremental turns. OrthoCount is left as it is.
void SetAngles(KX_EntitySegment& block, float ax, float ay, float az) {
  KX_MatrixRotate(block.Rotation, ax, ay, az);
  Set3(block.Angles, ax, ay, az);
}

// Hands out a block for writing, which is why the stale flag is raised before the caller has
// changed anything. Code that writes SegmentBlocks directly has to raise the flag itself.
KX_EntitySegment& Block(KX_Entity* entity, int32_t index) {
  entity->SegmentFlags[index] |= KX_ENTITYSEGMENT_STALE;
  return entity->SegmentBlocks[index];
}

// Absolute rotation of every rotation key: the product of the relative ones.
void FillAbsoluteRotations(KX_Object* object) {
  // Keys must be visited in ascending order, since each product builds on the previous key's
  // Absolute: key 2 ends up as R0 * R1 * R2. The results are written into the object, which
  // entities share; Relative is not changed, so running this again for another entity gives the
  // same values.
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t k = 0; k < seg.NumRotKeys; ++k) {
      KX_RotKey& key = seg.RotKeys[k];
      if (k == 0)
        std::memcpy(key.Absolute, key.Relative, sizeof key.Absolute);
      else
        KXVIRT_QuaternionMultiply(key.Absolute, seg.RotKeys[k - 1].Absolute, key.Relative);
    }
  }
}

}  // namespace

// --- Life cycle -------------------------------------------------------------

KX_Entity* KX_AllocEntity(void) {
  // Only the rotation and the flags are set here, so the rest relies on the zeroed memory. The
  // null pointers let KX_FreeEntity take a half-built entity, and Scale stays 0 until a caller
  // sets it.
  KX_Entity* entity = static_cast<KX_Entity*>(KX_malloc(sizeof(KX_Entity)));
  if (!entity) return nullptr;
  KX_MatrixIdentity(entity->Transform.Rotation);
  entity->Flags = KX_ENTITY_STALE;
  return entity;
}

// The object must be valid and outlive the entity, which keeps a plain pointer to it. The steps
// depend on their order: the arrays exist before the segment setters write to them, and the frame
// 0 pose comes last so that it overrides the default placement.
KX_Entity* KX_CreateEntity(KX_Object* object, const char* name) {
  KX_Entity* entity = KX_AllocEntity();
  if (!entity) return nullptr;
  if (name) {
    const size_t n = std::strlen(name);
    // The extra byte is the terminator. The loop below does not write it, so it relies on the
    // memory being zeroed.
    entity->Name = static_cast<char*>(KX_malloc(uint32_t(n + 1)));
    if (!entity->Name) {
      KX_FreeEntity(entity);
      return nullptr;
    }
    // The cast matters for characters above 127: std::tolower is undefined for negative values
    // other than EOF.
    for (size_t i = 0; i < n; ++i) entity->Name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
  }
  entity->Object = object;
  const int32_t count = object->NumSegments;
  entity->SegmentBlocks = static_cast<KX_EntitySegment*>(AllocArray(count, sizeof(KX_EntitySegment)));
  // Each array is requested only if the one before it was obtained, so a failure leaves the later
  // pointers null and the single test of SegmentMatrices covers all three.
  if (entity->SegmentBlocks) entity->SegmentFlags = static_cast<uint32_t*>(AllocArray(count, sizeof(uint32_t)));
  if (entity->SegmentFlags) entity->SegmentMatrices = static_cast<KX_Matrix*>(AllocArray(count, sizeof(KX_Matrix)));
  if (!entity->SegmentMatrices) {
    KX_FreeEntity(entity);
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    KX_MatrixIdentity(entity->SegmentBlocks[i].Rotation);
    const float* origin = &object->Segments[i].Matrix[12];
    // The block's position is still zero here, so adding the translation row of the segment's
    // matrix amounts to setting it.
    KX_MoveSegment(entity, i, origin[0], origin[1], origin[2]);
    KX_ScaleSegmentAbs(entity, i, 1.0f, 1.0f, 1.0f);
  }
  KX_ScaleEntityAbs(entity, 1.0f, 1.0f, 1.0f);
  // The absolute rotations must be filled before posing, because posing interpolates between them.
  // With a negative LastFrame the segments keep the origins set above.
  if (object->LastFrame >= 0) {
    FillAbsoluteRotations(object);
    KX_AnimateEntity(entity, 0);
  }
  // The first segment buffer alone decides whether the level-of-detail data is built.
  if (object->SegmentBuffers && object->SegmentBuffers[0].CollapseMap) {
    KX_MakeLODBuffers(entity);
    KX_CreateProgressiveMesh(entity, 0);
  }
  return entity;
}

// Each pointer is tested, so this also cleans up after a KX_CreateEntity that failed midway. The
// level-of-detail buffers go first, while the entity is still whole.
void KX_FreeEntity(KX_Entity* entity) {
  if (!entity) return;
  if (entity->LODBuffers[0] || entity->LODBuffers[1]) KX_FreeLODBuffers(entity);
  if (entity->SegmentFlags) KX_free(entity->SegmentFlags);
  if (entity->SegmentMatrices) KX_free(entity->SegmentMatrices);
  if (entity->SegmentBlocks) KX_free(entity->SegmentBlocks);
  if (entity->Name) KX_free(entity->Name);
  KX_free(entity);
}

// --- Entity transform -------------------------------------------------------

void KX_MoveEntity(KX_Entity* entity, float dx, float dy, float dz) {
  // The offset is added as given, not turned by the entity's rotation. World keeps its old value
  // until the next KX_TransformEntity.
  Add3(entity->Transform.Position, dx, dy, dz);
  entity->Flags |= KX_ENTITY_STALE;
}

void KX_PositionEntity(KX_Entity* entity, float x, float y, float z) {
  Set3(entity->Transform.Position, x, y, z);
  entity->Flags |= KX_ENTITY_STALE;
}

void KX_ScaleEntity(KX_Entity* entity, float sx, float sy, float sz) {
  // Factors accumulate: scaling by 2 twice gives 4. A factor of 0 cannot be undone by another
  // factor, only by KX_ScaleEntityAbs.
  float* s = entity->Transform.Scale;
  s[0] *= sx;
  s[1] *= sy;
  s[2] *= sz;
  entity->Flags |= KX_ENTITY_STALE;
}

void KX_ScaleEntityAbs(KX_Entity* entity, float sx, float sy, float sz) {
  Set3(entity->Transform.Scale, sx, sy, sz);
  entity->Flags |= KX_ENTITY_STALE;
}

void KX_RotateEntityAbs(KX_Entity* entity, float ax, float ay, float az) {
  SetAngles(entity->Transform, ax, ay, az);
  entity->Flags |= KX_ENTITY_STALE;
}

void KX_RotateEntity(KX_Entity* entity, float dx, float dy, float dz) {
  RotateBlock(entity->Transform, dx, dy, dz);
  entity->Flags |= KX_ENTITY_STALE;
}

// --- Segment transform ------------------------------------------------------

void KX_MoveSegment(KX_Entity* entity, int32_t index, float dx, float dy, float dz) {
  Add3(Block(entity, index).Position, dx, dy, dz);
}

void KX_PositionSegment(KX_Entity* entity, int32_t index, float x, float y, float z) {
  Set3(Block(entity, index).Position, x, y, z);
}

void KX_ScaleSegmentAbs(KX_Entity* entity, int32_t index, float sx, float sy, float sz) {
  Set3(Block(entity, index).Scale, sx, sy, sz);
}

void KX_RotateSegmentAbs(KX_Entity* entity, int32_t index, float ax, float ay, float az) {
  SetAngles(Block(entity, index), ax, ay, az);
}

void KX_RotateSegment(KX_Entity* entity, int32_t index, float dx, float dy, float dz) {
  RotateBlock(Block(entity, index), dx, dy, dz);
}

// --- Flags ------------------------------------------------------------------

uint32_t KX_GetEntityFlags(KX_Entity* entity) { return entity->Flags; }

void KX_SetEntityFlags(KX_Entity* entity, uint32_t bits, int32_t mode) {
  // Replacing overwrites the engine's own bits too. With 0x1010 held, replacing by 0x10 drops
  // KX_ENTITY_STALE, and World then keeps its old value until a setter raises the flag again.
  enum { kSet, kClear, kReplace };
  if (mode == kSet)
    entity->Flags |= bits;
  else if (mode == kClear)
    entity->Flags &= ~bits;
  else if (mode == kReplace)
    entity->Flags = bits;
}

// --- Per frame --------------------------------------------------------------

void KX_TransformEntity(KX_Entity* entity) {
  // The stale flag survives this early return, so changes made while the entity is held back take
  // effect at the first transform after the bit is cleared.
  if (entity->Flags & KX_ENTITY_NOTRANSFORM) return;
  KX_EntitySegment& t = entity->Transform;
  if (entity->Flags & KX_ENTITY_STALE) {
    // Scale, then rotation, then translation: the rotation's rows scaled.
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col)
        entity->World[row * 4 + col] = (row < 3 ? t.Scale[row] : 1.0f) * t.Rotation[row * 4 + col];
    // This must follow the loops, which fill row 3 from the rotation matrix. Only rows 0 to 2 are
    // scaled, so the translation is not: scale (2, 1, 1) turns a first row of (0, 1, 0) into (0,
    // 2, 0) and leaves Position as it is.
    for (int col = 0; col < 3; ++col) entity->World[12 + col] = t.Position[col];
    entity->World[15] = 1.0f;
    entity->Flags &= ~KX_ENTITY_STALE;
  }
  KX_Matrix parent;
  // Recomputed on every call, even when World was not stale, because the scene matrix can change
  // independently of the entity.
  KX_MatrixThen(entity->World, KX_Globals.SceneMatrix, parent);
  KX_Object* object = entity->Object;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment* seg = &object->Segments[s];
    // Child segments are passed over, so only top-level ones receive the entity's combined matrix
    // as their parent.
    if (seg->Flags & KX_SEGMENT_CHILD) continue;
    if (seg->Flags & KX_SEGMENT_SPRITE)
      KX_TransformSprite(entity, seg, parent, t.Rotation, KX_Globals.ViewMatrix);
    else
      KX_TransformSegment(entity, seg, parent, t.Rotation, KX_Globals.ViewMatrix);
  }
}
