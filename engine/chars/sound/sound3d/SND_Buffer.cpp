// Thin wrappers around one sound buffer, and the volume table of levels.
#include <cmath>

#include "SND_SoundInternal.h"

namespace {

// Every wrapper tests for a null buffer first, which lets the positional code pass on a record's
// buffer without checking it. Volume goes through a table of 64 levels, built on first use, that
// turns a level into the hundredths of a decibel DirectSound expects. Locking and playing retry
// once after restoring a lost buffer. The duplicating functions hand back references that the
// caller must release.
constexpr int32_t kLevels = 64;
constexpr int32_t kFullLevel = kLevels - 1;
constexpr double kHundredthsPerNeper = 1000.0;  // the table's scale: 1000 ln(level / 63)

struct VolumeTable {
  int32_t entry[kLevels];
  VolumeTable() {
    // Level 0 is set apart because the logarithm of 0 has no finite value. Level 63 gives ln(1) =
    // 0, full volume, and level 31 gives 1000 ln(31/63), cut to -709, about 7 dB down.
    entry[0] = DSBVOLUME_MIN;
    for (int32_t i = 1; i < kLevels; ++i)
      entry[i] = int32_t(std::trunc(kHundredthsPerNeper * std::log(double(i) / kFullLevel)));
  }
};

}  // namespace

int32_t SND_VolumeOfLevel(int32_t level) {
  static const VolumeTable table;
  if (level < 0) level = 0;
  if (level > kFullLevel) level = kFullLevel;
  return table.entry[level];
}

void SND_BufferLock(IDirectSoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
                    uint32_t* firstLength, void** second, uint32_t* secondLength) {
  if (!buffer) return;
  // DirectSound writes DWORDs, a different type from the caller's uint32_t, so the lengths go
  // through locals. The second pair is used when the range wraps: 200 bytes from offset 900 of a
  // 1000-byte buffer come as 100 and 100.
  DWORD n1 = 0, n2 = 0;
  HRESULT hr = buffer->Lock(offset, bytes, first, &n1, second, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    buffer->Restore();
    hr = buffer->Lock(offset, bytes, first, &n1, second, &n2, 0);
  }
  if (FAILED(hr)) {
    // After a failure both pointers are null and both lengths 0, so a caller can test the first
    // pointer before writing.
    if (first) *first = nullptr;
    if (second) *second = nullptr;
    n1 = n2 = 0;
  }
  if (firstLength) *firstLength = n1;
  if (secondLength) *secondLength = n2;
}

void SND_BufferUnlock(IDirectSoundBuffer* buffer, void* first, uint32_t firstLength, void* second,
                      uint32_t secondLength) {
  if (buffer) buffer->Unlock(first, firstLength, second, secondLength);
}

void SND_BufferSetPosition(IDirectSoundBuffer* buffer, uint32_t position) {
  if (buffer) buffer->SetCurrentPosition(position);
}

uint32_t SND_BufferGetPosition(IDirectSoundBuffer* buffer) {
  DWORD play = 0;
  if (buffer) buffer->GetCurrentPosition(&play, nullptr);
  return play;
}

void SND_BufferPlay(IDirectSoundBuffer* buffer, int32_t loop) {
  if (!buffer) return;
  DWORD flags = loop ? DSBPLAY_LOOPING : 0;
  if (buffer->Play(0, 0, flags) == DSERR_BUFFERLOST) {
    buffer->Restore();
    buffer->Play(0, 0, flags);
  }
}

void SND_BufferStop(IDirectSoundBuffer* buffer) {
  if (buffer) buffer->Stop();
}

void SND_BufferSetFrequency(IDirectSoundBuffer* buffer, uint32_t hertz) {
  if (buffer) buffer->SetFrequency(hertz);
}

uint32_t SND_BufferGetFrequency(IDirectSoundBuffer* buffer) {
  DWORD hertz = 0;
  if (buffer) buffer->GetFrequency(&hertz);
  return hertz;
}

void SND_BufferSetVolume(IDirectSoundBuffer* buffer, int32_t level) {
  if (buffer) buffer->SetVolume(SND_VolumeOfLevel(level));
}

// The result is not a level and cannot be passed back to SND_BufferSetVolume: -709 would be
// clamped to level 0, silence.
int32_t SND_BufferGetVolume(IDirectSoundBuffer* buffer) {
  LONG volume = 0;
  if (buffer) buffer->GetVolume(&volume);
  return volume;
}

void SND_BufferSetPan(IDirectSoundBuffer* buffer, int32_t pan) {
  if (buffer) buffer->SetPan(pan);
}

// A null buffer or a failed query leaves status at 0 and counts as not playing, which the 3D
// update takes as finished.
int32_t SND_BufferIsPlaying(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  if (buffer) buffer->GetStatus(&status);
  return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

IDirectSoundBuffer* SND_BufferDuplicate2D(IDirectSoundBuffer* buffer) {
  IDirectSound* ds = SND_Sound().DirectSound;
  IDirectSoundBuffer* copy = nullptr;
  if (!buffer || !ds || FAILED(ds->DuplicateSoundBuffer(buffer, &copy))) return nullptr;
  return copy;
}

void SND_BufferDuplicate3D(IDirectSoundBuffer* buffer, IDirectSound3DBuffer** out3D, IDirectSoundBuffer** out) {
  if (!buffer || !out) return;
  if (out3D) *out3D = nullptr;
  IDirectSoundBuffer* copy = *out = SND_BufferDuplicate2D(buffer);
  if (!copy || !Use3DSound || !out3D) return;
  // If this fails, the plain copy stays in *out, so the sound can still play, only without a
  // position.
  if (FAILED(copy->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(out3D)))) {
    *out3D = nullptr;
    return;
  }
  (*out3D)->SetMode(DS3DMODE_NORMAL, DS3D_DEFERRED);
}
