// Inside the sound layer: DirectSound, its 3D buffers and listener, EAX
// reverb, position notification, mmio and sndPlaySoundA.
//
// What backs it: the audio core (audio_core.h), one OpenAL Soft context per
// process. Every secondary buffer keeps its own bytes (duplicates share
// them) and is a voice of the core: the pump reads it from the play cursor
// into small OpenAL buffers, so a Lock and Unlock while it plays is heard
// one pump later; a static mono 3D buffer without notifications is played
// whole from one OpenAL buffer its duplicates share (buffer_whole.cpp).
// Buffers with 3D control play as mono 3D sources (stereo is mixed down);
// the others as stereo with direct channels, pan applied as they are read.
// Volume, pan and frequency work on every secondary buffer, whatever its
// control flags. DirectSound's left-handed axes (+z
// ahead) become OpenAL's right-handed ones by negating every z. EAX 1.0
// reverb is one auxiliary slot with an EAX-reverb effect (EFX presets);
// without EFX the property sets report no support.
//
// Not covered yet: capture, hardware mixing counts in GetCaps, the speaker
// configuration (stored only), the primary buffer's format (stored; OpenAL
// mixes at the device's rate) and writing to the primary buffer. Buffers are
// never lost by themselves; kxp/sound_test.h loses them on demand.
//
// How tests look inside: kxp/sound_test.h renders the loopback device into
// memory and lets the threads that notification events wake finish first.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "audio_core.h"
#include "com/unknown.h"
#include "dsound.h"
#include "eax.h"

namespace kxp::sound {

// A getter's answer: the value through the caller's pointer, or
// DSERR_INVALIDPARAM without one.
template <class T>
HRESULT GiveBack(T* out, const std::type_identity_t<T>& value) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = value;
  return DS_OK;
}

class Buffer;

// The listener's values: as last given and as last committed to OpenAL.
struct ListenerState {
  DS3DLISTENER applied{};  // as last committed
  DS3DLISTENER pending{};  // as last given
  DS3DLISTENER sent{};     // as last sent to OpenAL
  bool sentOnce = false;
  bool dirty = false;
};

// What one DirectSound object and its buffers share.
struct DeviceState {
  DWORD cooperativeLevel = 0;  // 0 until SetCooperativeLevel succeeds
  WAVEFORMATEX primaryFormat{};
  DWORD speakerConfig = 0;
  ListenerState listener;
  std::set<Buffer*> buffers3D;  // the 3D buffers whose deferred values a commit applies
};

// An OpenAL buffer holding a whole static sound, shared by the buffers
// that play it; deleted with the last of them.
struct WholeSound {
  ALuint id = 0;
  ~WholeSound();
};

// The bytes of a secondary buffer, shared by its duplicates.
struct BufferStore {
  std::vector<uint8_t> bytes;
  WAVEFORMATEX format{};
  std::shared_ptr<WholeSound> whole;  // the bytes as last uploaded; reset by Unlock
};

// A region of bytes handed to the voice and not yet heard.
struct PulledRun {
  DWORD start;
  DWORD bytes;
};

// The methods of IDirectSoundBuffer, declared alike by the secondary and
// the primary buffer.
#define KXP_DIRECTSOUNDBUFFER_METHODS                                                                          \
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override;                                                  \
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override;                          \
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;            \
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override;                                                 \
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override;                                                       \
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override;                                          \
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override;                                                \
  HRESULT STDMETHODCALLTYPE Initialize(IDirectSound* ds, LPCDSBUFFERDESC desc) override;                       \
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2,        \
                                LPDWORD bytes2, DWORD flags) override;                                         \
  HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override;                        \
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override;                                       \
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override;                                        \
  HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override;                                                   \
  HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override;                                                         \
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override;                                            \
  HRESULT STDMETHODCALLTYPE Stop() override;                                                                   \
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override;             \
  HRESULT STDMETHODCALLTYPE Restore() override;

// A secondary sound buffer with its 3D, notification and property-set
// interfaces (those exist only with the matching control flag).
class Buffer final
    : public com::Unknown<IDirectSoundBuffer, IDirectSound3DBuffer, IDirectSoundNotify, IKsPropertySet> {
 public:
  Buffer(std::shared_ptr<DeviceState> device, std::shared_ptr<BufferStore> store, DWORD flags);
  ~Buffer() override;
  // A new buffer on the same bytes with the same settings, stopped at 0.
  Buffer* Duplicate();

  // IDirectSoundBuffer (buffer.cpp)
  KXP_DIRECTSOUNDBUFFER_METHODS

  // IDirectSound3DBuffer (buffer3d.cpp)
  HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER params) override;
  HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD inside, LPDWORD outside) override;
  HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* orientation) override;
  HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LPLONG volume) override;
  HRESULT STDMETHODCALLTYPE GetMaxDistance(FLOAT* distance) override;
  HRESULT STDMETHODCALLTYPE GetMinDistance(FLOAT* distance) override;
  HRESULT STDMETHODCALLTYPE GetMode(LPDWORD mode) override;
  HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) override;
  HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) override;
  HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER params, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetConeOrientation(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG volume, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetMaxDistance(FLOAT distance, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetMinDistance(FLOAT distance, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetMode(DWORD mode, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;
  // Applies the pending 3D values (a listener commit).
  void Commit3D();
  // Sends what changed of `values` to OpenAL; rolloff and Doppler come from
  // the listener.
  void Apply3D(const DS3DBUFFER& values, const DS3DLISTENER& listener);
  const DS3DBUFFER& Applied3D() const { return applied3D_; }

  // IDirectSoundNotify (notify.cpp)
  HRESULT STDMETHODCALLTYPE SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override;
  // Signals the events of positions in (from, to], bytes within the buffer.
  void NotifyPassed(DWORD from, DWORD to);
  void NotifyStopped();
  bool HasPositionNotifications() const;

  // IKsPropertySet (eax.cpp)
  HRESULT STDMETHODCALLTYPE Get(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength, LPVOID data,
                               ULONG dataLength, PULONG returned) override;
  HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength, LPVOID data,
                               ULONG dataLength) override;
  HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID set, ULONG id, PULONG support) override;

  void MarkLost() { lost_ = true; }

 private:
  class Feed;  // the buffer's voice
  // Played whole (buffer_whole.cpp): restarts the source on the shared
  // OpenAL buffer, or takes the source's place and end into the record.
  void RestartWhole();
  void SyncWhole(bool position = true);
  size_t Pull(void* out, size_t frames);
  void Consumed(size_t frames, bool drained);
  void Restart();  // feed again from the play cursor
  DWORD Size() const { return DWORD(store_->bytes.size()); }
  DWORD Align() const { return store_->format.nBlockAlign; }
  HRESULT Set3D(DWORD apply, void (*change)(DS3DBUFFER&, const void*), const void* value);
  void* Find(REFIID iid) override;

  std::shared_ptr<DeviceState> device_;
  std::shared_ptr<BufferStore> store_;
  DWORD flags_;
  std::unique_ptr<audio::Voice> feed_;
  // A static mono 3D buffer without notifications is played whole from one
  // OpenAL buffer shared with its duplicates, not fed piece by piece.
  bool whole_ = false;
  std::shared_ptr<WholeSound> attached_;  // the OpenAL buffer its source holds
  DWORD position_ = 0;  // play cursor: the next byte to be heard
  DWORD readCursor_ = 0;  // the next byte handed to the voice
  std::deque<PulledRun> pulled_;  // handed to the voice, not yet heard
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;  // 0: the format's rate
  std::vector<DSBPOSITIONNOTIFY> notifications_;
  DS3DBUFFER applied3D_{};  // as last sent to OpenAL
  DS3DBUFFER pending3D_{};  // as last given
  float appliedRolloff_ = 0.0f;
  bool appliedDoppler_ = false;
  bool alSet_ = false;      // false until everything has been sent once
  float reverbMix_ = 1.0f;
};

// The primary buffer, with the listener interface when made with 3D control.
class PrimaryBuffer final : public com::Unknown<IDirectSoundBuffer, IDirectSound3DListener> {
 public:
  PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags);

  KXP_DIRECTSOUNDBUFFER_METHODS

  // IDirectSound3DListener (listener.cpp)
  HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DLISTENER params) override;
  HRESULT STDMETHODCALLTYPE GetDistanceFactor(FLOAT* factor) override;
  HRESULT STDMETHODCALLTYPE GetDopplerFactor(FLOAT* factor) override;
  HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override;
  HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) override;
  HRESULT STDMETHODCALLTYPE GetRolloffFactor(FLOAT* factor) override;
  HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) override;
  HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DLISTENER params, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetDistanceFactor(FLOAT factor, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetDopplerFactor(FLOAT factor, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetOrientation(FLOAT frontX, FLOAT frontY, FLOAT frontZ, FLOAT topX, FLOAT topY,
                                          FLOAT topZ, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetRolloffFactor(FLOAT factor, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;
  HRESULT STDMETHODCALLTYPE CommitDeferredSettings() override;

 private:
  HRESULT SetListener(DWORD apply, void (*change)(DS3DLISTENER&, const void*), const void* value);
  void* Find(REFIID iid) override;
  std::shared_ptr<DeviceState> device_;
  DWORD flags_;
  bool playing_ = false;
  LONG volume_ = 0;
  LONG pan_ = 0;
};

// Applies listener values to OpenAL and the rolloff to the device's 3D buffers.
void ApplyListener(DeviceState& device);

// Puts the reverb back as a fresh process has it: none until a listener
// property is set, then from the generic environment.
void ResetReverb();

// The listener and buffer defaults.
DS3DLISTENER DefaultListener();
DS3DBUFFER Default3DBuffer();

// OpenAL's gain for a volume in hundredths of a decibel (-10000: silence).
float GainOfVolume(LONG volume);
// True for a PCM format a secondary buffer can hold.
bool IsPlayableFormat(const WAVEFORMATEX& format);

// Every live secondary buffer, for LoseAllBuffers.
std::set<Buffer*>& LiveBuffers();

// A PCM WAV file parsed from memory: the format and the bytes of the data
// chunk (cut to what the file holds). False when it is no PCM WAV file.
struct WavData {
  WAVEFORMATEX format{};
  const uint8_t* data = nullptr;
  size_t size = 0;
};
bool ParseWav(const uint8_t* file, size_t size, WavData* out);

}  // namespace kxp::sound
