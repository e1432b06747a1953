// The primary buffer: the mix everything plays into. It only holds its
// format, volume and pan; OpenAL mixes at the device's own rate.
#include <algorithm>
#include <cstring>

#include "sound_internal.h"

namespace kxp::sound {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

// The device state is shared, so the format kept there is seen by everything else holding that
// state. The flags are stored as given: GetCaps reports them and Find tests them.
PrimaryBuffer::PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags)
    : device_(std::move(device)), flags_(flags) {}

void* PrimaryBuffer::Find(REFIID iid) {
  // The casts matter because the result is a void pointer: each interface base has its own address
  // within the object, and the caller must get the one matching the requested id.
  if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer) return static_cast<IDirectSoundBuffer*>(this);
  if (iid == IID_IDirectSound3DListener && (flags_ & DSBCAPS_CTRL3D))
    return static_cast<IDirectSound3DListener*>(this);
  return nullptr;
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize < sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_;
  // The size reported is one second of sound in the current format: 44100 Hz, 16-bit stereo gives
  // 176400 bytes.
  caps->dwBufferBytes = device_->primaryFormat.nAvgBytesPerSec;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  if (play) *play = 0;
  if (write) *write = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
  if (!format && !written) return DSERR_INVALIDPARAM;
  // Without a destination the full structure size is reported, so a caller can ask first. With
  // one, the copy is cut to the caller's size: 16 copies the first 16 bytes and leaves out cbSize.
  DWORD n = format ? std::min<DWORD>(size, sizeof(WAVEFORMATEX)) : sizeof(WAVEFORMATEX);
  if (format) std::memcpy(format, &device_->primaryFormat, n);
  if (written) *written = n;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) { return GiveBack(volume, volume_); }

HRESULT PrimaryBuffer::GetPan(LPLONG pan) { return GiveBack(pan, pan_); }

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  // Play accepts looping only, so a playing primary buffer is always a looping one.
  return GiveBack(status, playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0);
}

HRESULT PrimaryBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

// Writing the mix directly is not offered.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) { return DSERR_INVALIDCALL; }
HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) { return DSERR_INVALIDCALL; }
HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }
HRESULT PrimaryBuffer::SetFrequency(DWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::Play(DWORD, DWORD, DWORD flags) {
  if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  playing_ = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::Stop() {
  playing_ = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  if (!format) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  // The level is 0 until one has been set, so this also refuses a format set before
  // SetCooperativeLevel.
  if (device_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!IsPlayableFormat(*format)) return DSERR_BADFORMAT;
  device_->primaryFormat = *format;
  // Only the fixed structure is stored. A non-zero count would promise GetFormat's callers extra
  // bytes that were not kept.
  device_->primaryFormat.cbSize = 0;
  return DS_OK;
}

// The primary volume is the listener's gain.
HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  volume_ = volume;
  // The listener's gain scales every source in the context, on top of each buffer's own volume. A
  // volume of -2000 is -20 dB, a gain of 0.1.
  alListenerf(AL_GAIN, GainOfVolume(volume));
  return DS_OK;
}

// Stored only: the mix is not panned as a whole.
HRESULT PrimaryBuffer::SetPan(LONG pan) {
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  return DS_OK;
}

HRESULT PrimaryBuffer::Restore() { return DS_OK; }

}  // namespace kxp::sound
