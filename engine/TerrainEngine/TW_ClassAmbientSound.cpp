// The engine's ambient sound class: a looping 3D sound started with the
// instance and carried by its entity.
#include <cstring>

#include "SND_Sound.h"
#include "TW_ClassLayouts.h"
#include "TW_GameFunctionsInternal.h"

namespace {

void StartAmbientSound(OM_Entity* instance) {
  TW_AmbientSoundData* data = TW_CustomData<TW_AmbientSoundData>(instance);
  // The name is looked up (and lower-cased) where it lies, so it must end
  // inside its field.
  if (!data || !std::memchr(data->Sound, 0, sizeof data->Sound)) return;
  const int32_t wav = SND_FindSound(data->Sound);
  if (wav < 0) return;
  SND_3DSound* sound = SND_Initialize3DSound(wav, 1);
  if (!sound) return;
  if (Use3DSound) {
    // An icon-only instance has no entity outside the editor: its sound
    // plays where it was made, unattached.
    if (instance->Entity) SND_AttachToEntity(sound, instance->Entity);
    SND_Set3DSoundDistance(sound, data->MinDistance, data->MaxDistance);
    SND_Set3DSoundVolume(sound, data->Volume);
  }
  SND_Play3DSound(sound);
}

}  // namespace

void TW_InitAmbientSound(OM_Object* object) {
  object->Start = StartAmbientSound;
  object->CallbackMask = OM_CALLBACK_START;
}
