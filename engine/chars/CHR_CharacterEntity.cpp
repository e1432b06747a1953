// Character entities: creation (one engine entity per layer, a bones entity
// per skeleton layer, blend buffers and user matrices), placement, drawing
// and freeing.
#include <cstring>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"

void CHR_RenderAttachments(CHR_CharacterEntity* entity);
void CHR_FreeAttachments(CHR_CharacterEntity* entity);

namespace {

constexpr char kFunction[] = "CHR_InitializeCharacterData";
constexpr char kEntityName[] = "Character";

// A count of zero or less asks for zero bytes, so a skeleton model without segments still goes
// through the same path. The elements are not written here; the caller fills them.
template <class T>
T* AllocArray(int32_t count) {
  return static_cast<T*>(KX_malloc(sizeof(T) * size_t(count > 0 ? count : 0)));
}

// Serves both a finished entity and one whose creation stopped halfway, so slots not yet filled
// must read as null. The layer count comes from the type, which means the type table must still
// exist when an entity is freed.
void FreeEntityData(CHR_CharacterEntity* e) {
  const int32_t layers = e->Type ? e->Type->NumLayers : 0;
  for (int32_t i = 0; i < layers; ++i) {
    if (e->LayerEntities) KX_FreeEntity(e->LayerEntities[i]);
    if (e->BonesEntities) KX_FreeEntity(e->BonesEntities[i]);
  }
  for (void* p : {static_cast<void*>(e->LayerActive), static_cast<void*>(e->BlendRotations),
                  static_cast<void*>(e->BlendPositions), static_cast<void*>(e->BlendScales),
                  static_cast<void*>(e->LayerEntities), static_cast<void*>(e->BonesEntities),
                  static_cast<void*>(e->UserMatrices)})
    if (p) KX_free(p);
  // Cleared so that freeing the entity again after a failed initialization finds nothing left to
  // release.
  e->LayerActive = nullptr;
  e->BlendRotations = e->BlendPositions = e->BlendScales = nullptr;
  e->LayerEntities = e->BonesEntities = nullptr;
  e->UserMatrices = nullptr;
}

// The skinned mesh's segments stand still, turned by the type's rotation;
// the skeleton moves the vertices.
void SetSkinnedSegments(KX_Entity* entity, const CHR_CharacterType& type) {
  // The type's rotation goes into each segment block instead of the entity, which is why
  // CreateLayer leaves ANB layers out of its KX_RotateEntity call.
  KX_Matrix rotation;
  KX_MatrixRotate(rotation, type.Rotation[0], type.Rotation[1], type.Rotation[2]);
  for (int32_t s = 0; s < entity->Object->NumSegments; ++s) {
    KX_PositionSegment(entity, s, 0.0f, 0.0f, 0.0f);
    KX_ScaleSegmentAbs(entity, s, 1.0f, 1.0f, 1.0f);
    std::memcpy(entity->SegmentBlocks[s].Rotation, rotation, sizeof(KX_Matrix));
  }
}

// One layer's entities; false after the fatal error of a missing model or bone.
bool CreateLayer(CHR_CharacterEntity* e, const CHR_CharacterType& type, int32_t i) {
  CHR_CharacterLayer& layer = type.Layers[i];
  KX_Entity* entity = layer.Mesh ? KX_CreateEntity(layer.Mesh, kEntityName) : nullptr;
  if (!entity) {
    KX_FatalError("Cannot create entity.  Object was probably not loaded", kFunction);
    return false;
  }
  // Stored before the steps that can still fail, so that FreeEntityData finds the entity and
  // releases it.
  e->LayerEntities[i] = entity;
  if (layer.AnimationType == CHR_ANIM_ANB) {
    SetSkinnedSegments(entity, type);
    KX_Entity* bones = layer.Bones ? KX_CreateEntity(layer.Bones, kEntityName) : nullptr;
    if (!bones) {
      KX_FatalError("Cannot create bones entity.  Bones Object was probably not loaded", kFunction);
      return false;
    }
    e->BonesEntities[i] = bones;
  }
  // Only the mesh entity takes the type's scale; the bones entity gets none here.
  KX_ScaleEntity(entity, type.Scale[0], type.Scale[1], type.Scale[2]);
  if (layer.AnimationType == CHR_ANIM_ATTACHED) {
    // The skeleton is the first layer's, so layer 0 has to be created before any attached layer.
    // With a first layer that is not ANB there is no skeleton, and an attached layer ends in the
    // fatal error.
    KX_Entity* skeleton = e->BonesEntities ? e->BonesEntities[0] : nullptr;
    KX_Segment* bone = skeleton ? KX_FindSegment(skeleton, layer.AttachBone) : nullptr;
    if (!bone) {
      KX_FatalError("Cannot find requested bone", layer.AttachBone);
      return false;
    }
    // The pointer difference is the segment number: a bone at Segments + 5 gives 5. It is written
    // to the type's layer, which all entities of the type share.
    layer.AttachBoneIndex = int32_t(bone - skeleton->Object->Segments);
    if (entity->Object->NumSegments > 0)
      KX_PositionSegment(entity, 0, layer.MeshOffset[0], layer.MeshOffset[1], layer.MeshOffset[2]);
  } else if (layer.AnimationType != CHR_ANIM_ANB) {
    KX_RotateEntity(entity, type.Rotation[0], type.Rotation[1], type.Rotation[2]);
  }
  return true;
}

// -1 means no take is known to be in the models, so no old mark can claim keys that have since
// been replaced.
void ForgetLoadedTakes(CHR_CharacterType& type) {
  type.LoadedTake = -1;
  for (int32_t i = 0; i < type.NumLayers; ++i) type.Layers[i].LoadedTake = -1;
}

}  // namespace

int32_t CHR_InitializeCharacterData(CHR_CharacterEntity* e, CHR_CharacterType* type) {
  if (!e || !type || !type->Layers || type->NumLayers < 1) return 0;
  const int32_t layers = type->NumLayers;
  e->CurrentMotion = CHR_NO_MOTION;
  // Set before anything is allocated, because FreeEntityData takes the number of layers from it.
  e->Type = type;
  e->LayerEntities = AllocArray<KX_Entity*>(layers);
  const bool skeleton = type->Layers[0].AnimationType == CHR_ANIM_ANB;
  // The bone count sizes the blend buffers and user matrices: 20 bones give 80 rotation floats, 60
  // position floats, 60 scale floats and 20 matrices.
  const int32_t bones = skeleton && type->Layers[0].Bones ? type->Layers[0].Bones->NumSegments : 0;
  bool ok = e->LayerEntities != nullptr;
  if (ok && skeleton) {
    e->BonesEntities = AllocArray<KX_Entity*>(layers);
    e->BlendRotations = AllocArray<float>(4 * bones);
    e->BlendPositions = AllocArray<float>(3 * bones);
    e->BlendScales = AllocArray<float>(3 * bones);
    e->UserMatrices = AllocArray<KX_Matrix>(bones);
    ok = e->BonesEntities && e->BlendRotations && e->BlendPositions && e->BlendScales && e->UserMatrices;
  }
  // Runs in ascending order and stops at the first layer that fails.
  for (int32_t i = 0; ok && i < layers; ++i) ok = CreateLayer(e, *type, i);
  // Stays null both when an earlier step failed and when this allocation fails, so the single test
  // below covers every failure.
  e->LayerActive = ok ? AllocArray<int32_t>(layers) : nullptr;
  if (!e->LayerActive) {
    FreeEntityData(e);
    return 0;
  }
  // A copy for each entity: switching a layer here leaves the type and its other entities alone.
  for (int32_t i = 0; i < layers; ++i) e->LayerActive[i] = type->Layers[i].Active;
  e->UserMatricesOn = 0;
  for (int32_t b = 0; b < bones; ++b) KX_MatrixIdentity(e->UserMatrices[b]);
  e->Animate = 1;
  return 1;
}

CHR_CharacterEntity* CHR_CreateCharacterEntity(const char* name) {
  // A name of 15 characters just fits with its end; one of 16 is refused before the copy.
  if (!name || std::strlen(name) >= size_t(CHR_TYPE_NAME_SIZE)) return nullptr;
  char upper[CHR_TYPE_NAME_SIZE];
  // CHR_FindCharacterType upper-cases its argument in place, so it gets a local copy and the
  // caller's text stays as it was.
  std::strcpy(upper, name);
  const int32_t index = CHR_FindCharacterType(upper);
  if (index < 0) return nullptr;
  CHR_CharacterType& type = CharacterTypes[index];
  if (!type.Layers || type.NumLayers < 1) return nullptr;
  auto* e = static_cast<CHR_CharacterEntity*>(KX_malloc(sizeof(CHR_CharacterEntity)));
  if (!e) return nullptr;
  if (!CHR_InitializeCharacterData(e, &type)) {
    // Only the record itself is left to free; the failed initialization has already released the
    // rest.
    KX_free(e);
    return nullptr;
  }
  // Creating the entities may have rebuilt the shared models' keys.
  ForgetLoadedTakes(type);
  // Has to come before the blend buffers are filled, since that step reads the entity's Frame.
  CHR_InitiateMotion(e, 0);
  // The skeleton entity and the blend buffers exist only when the first layer is ANB.
  if (type.Layers[0].AnimationType == CHR_ANIM_ANB && KX_CharacterGlobals.BlendingOn)
    KX_AnimateEntityStore(e->BonesEntities[0], CHR_FrameNumber(e->Frame), e->BlendRotations, e->BlendPositions,
                          e->BlendScales);
  CHR_AnimateCharacter(e, 0.0f);
  return e;
}

void CHR_FreeCharacterEntity(CHR_CharacterEntity* entity) {
  if (!entity) return;
  FreeEntityData(entity);
  // Frees the attachment records only; the attached entities still belong to whoever added them.
  CHR_FreeAttachments(entity);
  KX_free(entity);
}

void CHR_RenderEntity(CHR_CharacterEntity* entity) {
  if (!entity || !entity->Type) return;
  for (int32_t i = 0; i < entity->Type->NumLayers; ++i) {
    // Tests the entity's own copy of the flag, not the type's Active.
    if (!entity->LayerActive[i]) continue;
    KX_TransformEntity(entity->LayerEntities[i]);
    KX_RenderEntity(entity->LayerEntities[i]);
  }
  // Comes after the layers because each attachment copies the first layer entity's world matrix.
  // Attachments are drawn even when no layer is active.
  CHR_RenderAttachments(entity);
  // Drawing may have left the pipeline's states; select it again.
  if (KX_Globals.D3DPipeline) KX_SetD3DPipeline(1);
}

// --- Placement: every layer entity alike ---

namespace {

// Visits inactive layers too, so a layer switched on later already stands where the others do.
// Bones entities are not passed to fn.
template <class Fn>
void EachLayerEntity(CHR_CharacterEntity* entity, Fn fn) {
  if (!entity || !entity->Type) return;
  for (int32_t i = 0; i < entity->Type->NumLayers; ++i) fn(entity->LayerEntities[i], entity->Type->Layers[i]);
}

}  // namespace

// With x = 10 and a layer offset of 2, that layer's entity goes to 12.
void CHR_PositionEntity(CHR_CharacterEntity* entity, float x, float y, float z) {
  EachLayerEntity(entity, [&](KX_Entity* e, const CHR_CharacterLayer& layer) {
    KX_PositionEntity(e, x + layer.MeshOffset[0], y + layer.MeshOffset[1], z + layer.MeshOffset[2]);
  });
}

// The mesh offset is not added again, as the position already contains it: 12 moved by 3 is 15.
void CHR_MoveEntity(CHR_CharacterEntity* entity, float dx, float dy, float dz) {
  EachLayerEntity(entity, [&](KX_Entity* e, const CHR_CharacterLayer&) { KX_MoveEntity(e, dx, dy, dz); });
}

void CHR_RotateEntity(CHR_CharacterEntity* entity, float x, float y, float z) {
  EachLayerEntity(entity, [&](KX_Entity* e, const CHR_CharacterLayer&) { KX_RotateEntity(e, x, y, z); });
}

// An ANB layer keeps its type rotation in the segment blocks, which are not written here; other
// layers, except attached ones, were given theirs through KX_RotateEntity at creation.
void CHR_RotateEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z) {
  EachLayerEntity(entity, [&](KX_Entity* e, const CHR_CharacterLayer&) { KX_RotateEntityAbs(e, x, y, z); });
}

void CHR_ScaleEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z) {
  EachLayerEntity(entity, [&](KX_Entity* e, const CHR_CharacterLayer&) { KX_ScaleEntityAbs(e, x, y, z); });
}

// The result includes the first layer's mesh offset, so it can differ from the point given to
// CHR_PositionEntity. A null argument leaves out unwritten.
void CHR_GetEntityPosition(CHR_CharacterEntity* entity, float* out) {
  if (!entity || !entity->LayerEntities || !out) return;
  std::memcpy(out, entity->LayerEntities[0]->Transform.Position, 3 * sizeof(float));
}

// Copies the world matrix as it stands, without running KX_TransformEntity first.
void CHR_GetEntityMatrix(CHR_CharacterEntity* entity, float* out) {
  if (!entity || !entity->LayerEntities || !out) return;
  std::memcpy(out, entity->LayerEntities[0]->World, sizeof(KX_Matrix));
}
