// EAX 1.0 reverb: the test for it and the setters of the listener reverb
// property set, with the environments' names.
#include "SND_SoundInternal.h"

// Reverb is set through a property set interface obtained from a small buffer that is never
// played. SND_TestEAXPresent must run after sound is initialized, because it creates that buffer
// and stores the interface in the shared sound state. The setters all go through one helper, which
// does nothing while that interface is null. The names here and the values below share one index,
// so entry 8 is the cave in both.
const char* EnvironmentName[EAX_ENVIRONMENT_COUNT] = {
    "EAX_ENVIRONMENT_GENERIC",       "EAX_ENVIRONMENT_PADDEDCELL",    "EAX_ENVIRONMENT_ROOM",
    "EAX_ENVIRONMENT_BATHROOM",      "EAX_ENVIRONMENT_LIVINGROOM",    "EAX_ENVIRONMENT_STONEROOM",
    "EAX_ENVIRONMENT_AUDITORIUM",    "EAX_ENVIRONMENT_CONCERTHALL",   "EAX_ENVIRONMENT_CAVE",
    "EAX_ENVIRONMENT_ARENA",         "EAX_ENVIRONMENT_HANGAR",        "EAX_ENVIRONMENT_CARPETEDHALLWAY",
    "EAX_ENVIRONMENT_HALLWAY",       "EAX_ENVIRONMENT_STONECORRIDOR", "EAX_ENVIRONMENT_ALLEY",
    "EAX_ENVIRONMENT_FOREST",        "EAX_ENVIRONMENT_CITY",          "EAX_ENVIRONMENT_MOUNTAINS",
    "EAX_ENVIRONMENT_QUARRY",        "EAX_ENVIRONMENT_PLAIN",         "EAX_ENVIRONMENT_PARKINGLOT",
    "EAX_ENVIRONMENT_SEWERPIPE",     "EAX_ENVIRONMENT_UNDERWATER",    "EAX_ENVIRONMENT_DRUGGED",
    "EAX_ENVIRONMENT_DIZZY",         "EAX_ENVIRONMENT_PSYCHOTIC",
};

int32_t EnvironmentValue[EAX_ENVIRONMENT_COUNT] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

namespace {

constexpr DWORD kTestBufferBytes = 1024;
constexpr WORD kTestChannels = 1;
constexpr DWORD kTestRate = 11025;
constexpr WORD kTestBits = 16;
// Both bits are needed, so support is compared with the whole mask: a set that can only be read
// fails the test.
constexpr ULONG kGetAndSet = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;

bool SupportsGetAndSet(IKsPropertySet* set, REFGUID id) {
  ULONG support = 0;
  return SUCCEEDED(set->QuerySupport(id, DSPROPERTY_EAX_ALL, &support)) && (support & kGetAndSet) == kGetAndSet;
}

// The result of Set is dropped, so a caller does not learn whether a value was accepted. The data
// need only live for the call, which lets the setters pass the address of a parameter.
void SetProperty(ULONG id, void* data, ULONG bytes) {
  if (IKsPropertySet* eax = SND_Sound().EAX) eax->Set(DSPROPSETID_EAX_ReverbProperties, id, nullptr, 0, data, bytes);
}

}  // namespace

int32_t SND_TestEAXPresent(void) {
  SND_SoundState& s = SND_Sound();
  if (!s.DirectSound) return 0;
  // One 16-bit channel makes 2 bytes a frame, so 22050 bytes a second.
  WORD align = kTestChannels * kTestBits / 8;
  WAVEFORMATEX format{WAVE_FORMAT_PCM, kTestChannels, kTestRate, kTestRate * align, align, kTestBits, 0};
  DSBUFFERDESC desc{sizeof(desc), DSBCAPS_STATIC | DSBCAPS_CTRL3D, kTestBufferBytes, 0, &format};
  IDirectSoundBuffer* test = nullptr;
  if (FAILED(s.DirectSound->CreateSoundBuffer(&desc, &test, nullptr))) return 0;
  // A repeated test first gives up the interface of the earlier one, and with it the reference
  // that kept its buffer alive.
  if (s.EAX) s.EAX->Release();
  s.EAX = nullptr;
  // The property set keeps the test buffer alive for the setters.
  HRESULT hr = test->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&s.EAX));
  test->Release();
  if (FAILED(hr)) {
    s.EAX = nullptr;
    return 0;
  }
  return SupportsGetAndSet(s.EAX, DSPROPSETID_EAX_ReverbProperties) &&
                 SupportsGetAndSet(s.EAX, DSPROPSETID_EAXBUFFER_ReverbProperties)
             ? 1
             : 0;
}

void SND_EAXMakePreset(SND_EAXPreset* out, uint32_t environment, float volume, float decayTime, float damping) {
  // The fields are filled by position, so this order must match the EAX structure. Nothing is sent
  // until the preset is passed to SND_EAXSetAllProperties.
  if (out) *out = {environment, volume, decayTime, damping};
}

void SND_EAXSetAllProperties(SND_EAXPreset* preset) {
  // Sends all four values in one call, where the setters below change one each.
  if (preset) SetProperty(DSPROPERTY_EAX_ALL, preset, sizeof(*preset));
}

void SND_EAXSetEnvironment(uint32_t environment) {
  SetProperty(DSPROPERTY_EAX_ENVIRONMENT, &environment, sizeof(environment));
}

void SND_EAXSetReverbMix(uint32_t environment) { SND_EAXSetEnvironment(environment); }

void SND_EAXSetVolume(float volume) { SetProperty(DSPROPERTY_EAX_VOLUME, &volume, sizeof(volume)); }

void SND_EAXSetDecayTime(float seconds) { SetProperty(DSPROPERTY_EAX_DECAYTIME, &seconds, sizeof(seconds)); }

void SND_EAXSetDamping(float damping) { SetProperty(DSPROPERTY_EAX_DAMPING, &damping, sizeof(damping)); }
