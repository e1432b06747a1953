// EAX 1.0 reverb through IKsPropertySet on 3D buffers, over EFX: one
// auxiliary slot holding an EAX-reverb effect that every 3D voice sends to.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cstring>

#include "sound_internal.h"

namespace kxp::sound {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The EFX presets of the 26 environments, index = environment number.
const EFXEAXREVERBPROPERTIES kEnvironmentPresets[EAX_ENVIRONMENT_COUNT] = {
    EFX_REVERB_PRESET_GENERIC,       EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,      EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,    EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,         EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,       EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,        EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,        EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,     EFX_REVERB_PRESET_UNDERWATER,    EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,         EFX_REVERB_PRESET_PSYCHOTIC,
};

// Both the starting volume and the one ResetReverb goes back to. It becomes the gain of the slot,
// so it scales the reverb as a whole.
constexpr float kDefaultVolume = 0.5f;
constexpr float kMinDecay = 0.1f, kMaxDecay = 20.0f;
constexpr float kMaxDamping = 2.0f;
constexpr float kMinHfRatio = 0.1f;  // EFX's lower bound of the HF decay ratio
// QuerySupport takes ids from 0 up to these two limits. Get indexes an array by the listener id,
// so a higher limit needs a further entry there as well as a case in SetListenerProperty.
constexpr ULONG kLastListenerProperty = DSPROPERTY_EAX_DAMPING;
constexpr ULONG kLastBufferProperty = DSPROPERTY_EAXBUFFER_REVERBMIX;
constexpr float kUseDistanceMix = -1.0f;  // EAX's "mix by distance": taken as full

// The process's one reverb: made when a listener property is first set.
struct EaxState {
  // Zero means that nothing has been made yet. Slot and effect are created together in ApplyReverb
  // and deleted together in ResetReverb.
  ALuint slot = 0;
  ALuint effect = 0;
  // A decay time of 0 marks properties nobody has set, as a valid one is at least 0.1.
  // SetListenerProperty and Get test for it and fill in the values of the environment.
  EAX_REVERBPROPERTIES props{EAX_ENVIRONMENT_GENERIC, kDefaultVolume, 0.0f, 0.0f};
};

// The state is shared by the whole process. Set, Get and the DirectSound constructor hold
// audio::Lock() while they use it, and a new caller must do the same.
EaxState& Eax() {
  static EaxState eax;
  return eax;
}

// Decay time and HF decay ratio are left out on purpose: ApplyReverb writes both from the held
// properties right after this, so a caller's own values survive a preset.
void LoadPreset(ALuint e, const EFXEAXREVERBPROPERTIES& p) {
  alEffectf(e, AL_EAXREVERB_DENSITY, p.flDensity);
  alEffectf(e, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
  alEffectf(e, AL_EAXREVERB_GAIN, p.flGain);
  alEffectf(e, AL_EAXREVERB_GAINHF, p.flGainHF);
  alEffectf(e, AL_EAXREVERB_GAINLF, p.flGainLF);
  alEffectf(e, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
  alEffectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
  alEffectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
  alEffectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
  alEffectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
  alEffectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
  alEffectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
  alEffectf(e, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
  alEffectf(e, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
  alEffectf(e, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
  alEffectf(e, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
  alEffectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
  alEffectf(e, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
  alEffectf(e, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
  alEffectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
  alEffecti(e, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
}

// Sends the held properties to the effect and the slot, making both first.
void ApplyReverb(bool environmentChanged) {
  EaxState& x = Eax();
  if (!x.slot) {
    alGenAuxiliaryEffectSlots(1, &x.slot);
    alGenEffects(1, &x.effect);
    alEffecti(x.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    // A fresh effect holds EFX's defaults, so the preset has to be loaded even if the caller only
    // changed the volume.
    environmentChanged = true;
  }
  if (environmentChanged) LoadPreset(x.effect, kEnvironmentPresets[x.props.environment]);
  alEffectf(x.effect, AL_EAXREVERB_DECAY_TIME, std::clamp(x.props.fDecayTime_sec, kMinDecay, kMaxDecay));
  // A damping of 0 is valid for EAX but below EFX's range, so 0 is sent as 0.1. The held value
  // stays 0, and Get returns it as it was set.
  alEffectf(x.effect, AL_EAXREVERB_DECAY_HFRATIO, std::clamp(x.props.fDamping, kMinHfRatio, kMaxDamping));
  // Attaching copies the effect's parameters into the slot. Later changes to the effect are not
  // heard until it is attached again, so this must follow the alEffect calls every time.
  alAuxiliaryEffectSloti(x.slot, AL_EFFECTSLOT_EFFECT, ALint(x.effect));
  alAuxiliaryEffectSlotf(x.slot, AL_EFFECTSLOT_GAIN, x.props.fVolume);
  audio::SetReverbSlot(x.slot);
}

bool ValidEnvironment(DWORD env) { return env < EAX_ENVIRONMENT_COUNT; }
// The range checks here are written so that a NaN fails them.
bool ValidVolume(float v) { return v >= 0.0f && v <= 1.0f; }
bool ValidDecay(float d) { return d >= kMinDecay && d <= kMaxDecay; }
bool ValidDamping(float d) { return d >= 0.0f && d <= kMaxDamping; }

// A new environment brings its own decay time and damping.
void TakeEnvironment(EAX_REVERBPROPERTIES& p, DWORD env) {
  p.environment = env;
  p.fDecayTime_sec = kEnvironmentPresets[env].flDecayTime;
  p.fDamping = kEnvironmentPresets[env].flDecayHFRatio;
}

// The change is made on a copy and stored only once it has passed its checks, so a refused value
// leaves both the held properties and the sound as they were.
HRESULT SetListenerProperty(ULONG id, const void* data, ULONG length) {
  EaxState& x = Eax();
  EAX_REVERBPROPERTIES p = x.props;
  // If the first call sets only the volume, decay time and damping must come from the environment;
  // otherwise the 0 would be clamped to a decay of 0.1 seconds.
  if (p.fDecayTime_sec == 0.0f) TakeEnvironment(p, p.environment);
  bool environmentChanged = false;
  // Reads through the caller's pointer, so each case tests the length first and relies on || to
  // stop there.
  auto f = [&] { return *static_cast<const float*>(data); };
  switch (id) {
    case DSPROPERTY_EAX_ALL: {
      if (length < sizeof(EAX_REVERBPROPERTIES)) return DSERR_INVALIDPARAM;
      auto all = *static_cast<const EAX_REVERBPROPERTIES*>(data);
      if (!ValidEnvironment(all.environment) || !ValidVolume(all.fVolume) || !ValidDecay(all.fDecayTime_sec) ||
          !ValidDamping(all.fDamping))
        return DSERR_INVALIDPARAM;
      // The preset is reloaded even for the same environment number. The caller's decay time and
      // damping then replace those of the preset.
      environmentChanged = true;
      p = all;
      break;
    }
    case DSPROPERTY_EAX_ENVIRONMENT: {
      if (length < sizeof(DWORD)) return DSERR_INVALIDPARAM;
      DWORD env = *static_cast<const DWORD*>(data);
      if (!ValidEnvironment(env)) return DSERR_INVALIDPARAM;
      // This drops a decay time or damping set earlier but keeps the volume.
      TakeEnvironment(p, env);
      environmentChanged = true;
      break;
    }
    case DSPROPERTY_EAX_VOLUME:
      if (length < sizeof(float) || !ValidVolume(f())) return DSERR_INVALIDPARAM;
      p.fVolume = f();
      break;
    case DSPROPERTY_EAX_DECAYTIME:
      if (length < sizeof(float) || !ValidDecay(f())) return DSERR_INVALIDPARAM;
      p.fDecayTime_sec = f();
      break;
    case DSPROPERTY_EAX_DAMPING:
      if (length < sizeof(float) || !ValidDamping(f())) return DSERR_INVALIDPARAM;
      p.fDamping = f();
      break;
    default:
      return E_PROP_ID_UNSUPPORTED;
  }
  x.props = p;
  ApplyReverb(environmentChanged);
  return DS_OK;
}

}  // namespace

// Runs for each new DirectSound object, under the lock its constructor holds. The next listener
// property that is set builds the slot and effect again.
void ResetReverb() {
  EaxState& x = Eax();
  x.props = EaxState{}.props;
  if (!x.slot) return;
  // No voice may still send to the slot when it goes.
  audio::SetReverbSlot(0);
  // EFX refuses to delete a slot that a source still sends to, which is why the voices are
  // detached first.
  alDeleteAuxiliaryEffectSlots(1, &x.slot);
  alDeleteEffects(1, &x.effect);
  x.slot = x.effect = 0;
}

HRESULT Buffer::QuerySupport(REFGUID set, ULONG id, PULONG support) {
  if (!support) return DSERR_INVALIDPARAM;
  *support = 0;
  if (set != DSPROPSETID_EAX_ReverbProperties && set != DSPROPSETID_EAXBUFFER_ReverbProperties)
    return E_PROP_SET_UNSUPPORTED;
  ULONG last = set == DSPROPSETID_EAX_ReverbProperties ? kLastListenerProperty : kLastBufferProperty;
  // Set and Get both pass through here, so without EFX they fail before any effect function is
  // called.
  if (id > last || !audio::HasEfx()) return E_PROP_ID_UNSUPPORTED;
  *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  return DS_OK;
}

HRESULT Buffer::Set(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG length) {
  ULONG support = 0;
  if (HRESULT hr = QuerySupport(set, id, &support); FAILED(hr)) return hr;
  if (!data) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  // Listener properties belong to the process: setting one through any buffer changes the reverb
  // for all of them.
  if (set == DSPROPSETID_EAX_ReverbProperties) return SetListenerProperty(id, data, length);
  if (length < sizeof(float)) return DSERR_INVALIDPARAM;
  float mix = *static_cast<const float*>(data);
  // Must come before the range check, which would refuse -1. Get then reports 1.0 and not the -1
  // that was passed in.
  if (mix == kUseDistanceMix) mix = 1.0f;
  if (!ValidVolume(mix)) return DSERR_INVALIDPARAM;
  reverbMix_ = mix;
  feed_->SetReverbMix(mix);
  return DS_OK;
}

HRESULT Buffer::Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG length, PULONG returned) {
  ULONG support = 0;
  if (HRESULT hr = QuerySupport(set, id, &support); FAILED(hr)) return hr;
  if (!data) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  EAX_REVERBPROPERTIES p = Eax().props;
  // Fills in the copy only; reading does not mark the held properties as set.
  if (p.fDecayTime_sec == 0.0f) TakeEnvironment(p, p.environment);
  const void* from = &reverbMix_;
  ULONG size = sizeof(float);
  if (set == DSPROPSETID_EAX_ReverbProperties) {
    // The order must follow the property ids, since id is the index. The environment is a DWORD,
    // which has the same four bytes as the floats, so one size serves all the single fields.
    const void* fields[] = {&p, &p.environment, &p.fVolume, &p.fDecayTime_sec, &p.fDamping};
    from = fields[id];
    size = id == DSPROPERTY_EAX_ALL ? sizeof(p) : sizeof(float);
  }
  if (length < size) return DSERR_INVALIDPARAM;
  std::memcpy(data, from, size);
  if (returned) *returned = size;
  return DS_OK;
}

}  // namespace kxp::sound
