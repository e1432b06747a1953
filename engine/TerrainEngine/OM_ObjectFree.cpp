// Freeing one instance or one object type with everything it owns.
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXSE_Volume.h"
#include "KX_Entity.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "OM_ObjectManagerInternal.h"
#include "SND_Sound.h"

namespace {

// Sounds that follow the instance's entity stop following it, so that none
// is left reading a freed entity.
void StopFollowing(const OM_Entity* instance) {
  const KX_Entity* own = instance->Entity;
  const KX_Entity* layer = instance->Character ? OM_ShownEntity(instance) : nullptr;
  if ((!own && !layer) || !SND_3DSoundList) return;
  for (int32_t i = 0; i < SND_Max3DSound; ++i) {
    SND_3DSound& sound = SND_3DSoundList[i];
    if (sound.InUse && sound.Entity && (sound.Entity == own || sound.Entity == layer)) sound.Entity = nullptr;
  }
}

}  // namespace

KX_Entity* OM_ShownEntity(const OM_Entity* instance) {
  if (!instance) return nullptr;
  if (instance->Character) return instance->Character->LayerEntities ? instance->Character->LayerEntities[0] : nullptr;
  return instance->Entity;
}

void OM_FreeEntity(OM_Entity* instance) {
  if (!instance) return;
  // Whoever unlinked it, no look-up of the world's list may lead here again.
  OM_ForgetEntity(instance);
  if (instance->HasVolume) {
    KXSE_FreeVolume(&instance->Volume);
    instance->HasVolume = 0;
  }
  StopFollowing(instance);
  if (instance->Character) CHR_FreeCharacterEntity(instance->Character);
  if (instance->BSPEntity) KXBSP_FreeEntity(instance->BSPEntity);
  if (instance->CollisionBSPEntity) KXBSP_FreeEntity(instance->CollisionBSPEntity);
  if (instance->Entity) KX_FreeEntity(instance->Entity);
  if (instance->CustomData) KX_free(instance->CustomData);
  if (instance->PlayerData) KX_free(instance->PlayerData);
  OM_UnlinkFromQuadTree(instance);
  KX_free(instance);
}

void OM_FreeObject(OM_Object* object) {
  if (!object) return;
  OM_ForgetObject(object);
  // The collision BSP level is borrowed from the type that owns it and is
  // freed only there.
  if (object->BSPLevel) KXBSP_Free(object->BSPLevel);
  if (object->ExtraObject) KX_FreeObject(object->ExtraObject);
  if (object->IconEntity) KX_FreeEntity(object->IconEntity);
  if (object->IconSprite) KX_FreeObject(object->IconSprite);
  for (KX_Object* mesh : object->LODMeshes)
    if (mesh) KX_FreeObject(mesh);
  if (object->CustomFields) KX_free(object->CustomFields);
  KX_free(object);
}
