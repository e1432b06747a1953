// The DirectSound object: DirectSoundCreate, the cooperative level and the
// creation and duplication of sound buffers.
#include <cstddef>

#include "sound_internal.h"

namespace kxp::sound {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The record before guid3DAlgorithm was added is still a valid description.
constexpr DWORD kOldBufferDescSize = offsetof(DSBUFFERDESC, guid3DAlgorithm);
constexpr int kSilence8 = 0x80;

class DirectSound final : public com::UnknownOf<IDirectSound, IID_IDirectSound> {
 public:
  DirectSound() : device_(std::make_shared<DeviceState>()) {
    device_->listener.applied = device_->listener.pending = DefaultListener();
    device_->primaryFormat = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    // OpenAL holds one listener and the reverb for the whole process: a new
    // object is heard as its own defaults say, not as one released before it
    // left them.
    Guard g(audio::Lock());
    ApplyListener(*device_);
    alListenerf(AL_GAIN, GainOfVolume(DSBVOLUME_MAX));  // a new primary buffer's volume
    ResetReverb();
  }

  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** out,
                                              IUnknown* outer) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || desc->dwSize < kOldBufferDescSize) return DSERR_INVALIDPARAM;
    Guard g(audio::Lock());
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      *out = new PrimaryBuffer(device_, desc->dwFlags);
      return DS_OK;
    }
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc->lpwfxFormat;
    if (!IsPlayableFormat(format)) return DSERR_BADFORMAT;
    auto store = std::make_shared<BufferStore>();
    store->format = format;
    store->format.cbSize = 0;
    store->format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    try {
      store->bytes.assign(desc->dwBufferBytes, format.wBitsPerSample == 8 ? kSilence8 : 0);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    *out = new Buffer(device_, std::move(store), desc->dwFlags);
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
    if (!caps || caps->dwSize < sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    DWORD size = caps->dwSize;
    *caps = DSCAPS{};
    caps->dwSize = size;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    auto* buffer = dynamic_cast<Buffer*>(original);
    if (!buffer) return DSERR_INVALIDCALL;  // the primary buffer or a foreign object
    *out = buffer->Duplicate();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    Guard g(audio::Lock());
    device_->cooperativeLevel = level;
    return DS_OK;
  }

  // Buffers live in ordinary memory: there is nothing to compact.
  HRESULT STDMETHODCALLTYPE Compact() override { return DS_OK; }

  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
    if (!config) return DSERR_INVALIDPARAM;
    *config = device_->speakerConfig;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override {
    device_->speakerConfig = config;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Initialize(const GUID*) override { return DSERR_ALREADYINITIALIZED; }

 private:
  std::shared_ptr<DeviceState> device_;
};

}  // namespace
}  // namespace kxp::sound

extern "C" HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
  if (!ds) return DSERR_INVALIDPARAM;
  *ds = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // Only the default device exists.
  if (device) return DSERR_NODRIVER;
  if (!kxp::audio::Open()) return DSERR_NODRIVER;
  *ds = new kxp::sound::DirectSound();
  return DS_OK;
}
