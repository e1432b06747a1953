// The 3D listener on the primary buffer: position, velocity, orientation and
// the distance, rolloff and Doppler factors, immediate or deferred.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kxp/sound_test.h"
#include "sound_internal.h"

namespace kxp::sound {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
// Atomic because SetAllParameters reads it before the lock is taken.
std::atomic<bool> g_refuseParameters{false};  // kxp::soundtest::RefuseListenerParameters
// Divided by the distance factor to give units a second: with units of one foot, 343.3 / 0.3048 is
// about 1126.
constexpr float kSpeedOfSound = 343.3f;  // metres per second
// SetAllParameters lets a distance factor of 0 through. This floor keeps the division finite.
constexpr float kSmallestDistanceFactor = 1e-6f;
}  // namespace

// The zeroed structure leaves position and velocity at the origin. The size is filled in because
// GetAllParameters hands out the whole structure, and SetAllParameters checks the size when it
// comes back.
DS3DLISTENER DefaultListener() {
  DS3DLISTENER l{};
  l.dwSize = sizeof(DS3DLISTENER);
  l.vOrientFront = {0.0f, 0.0f, 1.0f};
  l.vOrientTop = {0.0f, 1.0f, 0.0f};
  l.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  l.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
  l.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
  return l;
}

// Brings OpenAL in line with the applied settings; pending ones are not looked at. Callers hold
// audio::Lock().
void ApplyListener(DeviceState& device) {
  const DS3DLISTENER& l = device.listener.applied;
  DS3DLISTENER& sent = device.listener.sent;
  // Only what changed goes to OpenAL: any listener change makes it
  // recompute every source.
  bool all = !device.listener.sentOnce;
  // The first call for a device sends everything, because OpenAL's listener may still hold the
  // values of another DirectSound object and `sent` says nothing about them.
  auto changed = [&](const void* a, const void* b, size_t n) { return all || std::memcmp(a, b, n) != 0; };
  // DirectSound is left-handed with +z ahead, OpenAL right-handed.
  if (changed(&l.vPosition, &sent.vPosition, sizeof(D3DVECTOR)))
    alListener3f(AL_POSITION, l.vPosition.x, l.vPosition.y, -l.vPosition.z);
  if (changed(&l.vVelocity, &sent.vVelocity, sizeof(D3DVECTOR)))
    alListener3f(AL_VELOCITY, l.vVelocity.x, l.vVelocity.y, -l.vVelocity.z);
  // One comparison covers front and top together, which relies on vOrientTop directly following
  // vOrientFront in the structure.
  if (changed(&l.vOrientFront, &sent.vOrientFront, 2 * sizeof(D3DVECTOR))) {
    // Only z changes sign: the default front (0, 0, 1) becomes (0, 0, -1), which is also OpenAL's
    // own default.
    float orientation[6] = {l.vOrientFront.x, l.vOrientFront.y, -l.vOrientFront.z,
                            l.vOrientTop.x,   l.vOrientTop.y,   -l.vOrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }
  if (changed(&l.flDopplerFactor, &sent.flDopplerFactor, sizeof(FLOAT))) alDopplerFactor(l.flDopplerFactor);
  // Velocities are in units a second and a unit is flDistanceFactor metres.
  if (changed(&l.flDistanceFactor, &sent.flDistanceFactor, sizeof(FLOAT)))
    alSpeedOfSound(kSpeedOfSound / std::max(l.flDistanceFactor, kSmallestDistanceFactor));
  sent = l;
  device.listener.sentOnce = true;
  // No listener call above carries the rolloff factor; it reaches the sound through the 3D
  // buffers, which are given the whole listener here.
  for (Buffer* b : device.buffers3D) b->Apply3D(b->Applied3D(), l);  // a new rolloff or Doppler only
}

// The shared path of the setters. The change goes into `pending` in either mode, and an immediate
// call then applies all of `pending`: a deferred SetPosition followed by an immediate SetVelocity
// puts both into effect. `change` runs before the return, so callers may pass the address of a
// local.
HRESULT PrimaryBuffer::SetListener(DWORD apply, void (*change)(DS3DLISTENER&, const void*), const void* value) {
  if (!(flags_ & DSBCAPS_CTRL3D)) return DSERR_CONTROLUNAVAIL;
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  ListenerState& l = device_->listener;
  change(l.pending, value);
  l.dirty = true;
  if (apply == DS3D_IMMEDIATE) {
    l.applied = l.pending;
    l.dirty = false;
    ApplyListener(*device_);
  }
  return DS_OK;
}

HRESULT PrimaryBuffer::CommitDeferredSettings() {
  Guard g(audio::Lock());
  ListenerState& l = device_->listener;
  l.applied = l.pending;
  l.dirty = false;
  // One batch: OpenAL takes every change at once at the end.
  alDeferUpdatesSOFT();
  // The buffers commit first, because ApplyListener then goes over the same buffers with the new
  // listener and should find their new settings.
  for (Buffer* b : device_->buffers3D) b->Commit3D();
  ApplyListener(*device_);
  alProcessUpdatesSOFT();
  return DS_OK;
}

// This and the getters below report the pending settings, so a deferred value can be read back
// before it is committed.
HRESULT PrimaryBuffer::GetAllParameters(LPDS3DLISTENER params) {
  if (!params || params->dwSize < sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  *params = device_->listener.pending;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetDistanceFactor(FLOAT* f) { return GiveBack(f, device_->listener.pending.flDistanceFactor); }

HRESULT PrimaryBuffer::GetDopplerFactor(FLOAT* f) { return GiveBack(f, device_->listener.pending.flDopplerFactor); }

HRESULT PrimaryBuffer::GetOrientation(D3DVECTOR* front, D3DVECTOR* top) {
  if (!front || !top) return DSERR_INVALIDPARAM;
  *front = device_->listener.pending.vOrientFront;
  *top = device_->listener.pending.vOrientTop;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPosition(D3DVECTOR* v) { return GiveBack(v, device_->listener.pending.vPosition); }

HRESULT PrimaryBuffer::GetRolloffFactor(FLOAT* f) { return GiveBack(f, device_->listener.pending.flRolloffFactor); }

HRESULT PrimaryBuffer::GetVelocity(D3DVECTOR* v) { return GiveBack(v, device_->listener.pending.vVelocity); }

HRESULT PrimaryBuffer::SetAllParameters(LPCDS3DLISTENER params, DWORD apply) {
  if (!params || params->dwSize < sizeof(DS3DLISTENER) || params->flDistanceFactor < 0.0f ||
      params->flRolloffFactor < 0.0f || params->flDopplerFactor < 0.0f)
    return DSERR_INVALIDPARAM;
  // Placed after the argument checks, so bad arguments still give DSERR_INVALIDPARAM while refusal
  // is switched on.
  if (g_refuseParameters) return DSERR_GENERIC;
  return SetListener(apply, [](DS3DLISTENER& l, const void* v) { l = *static_cast<const DS3DLISTENER*>(v); },
                     params);
}

HRESULT PrimaryBuffer::SetDistanceFactor(FLOAT factor, DWORD apply) {
  // Zero is refused because the speed of sound is divided by this factor. The negated form also
  // refuses a NaN.
  if (!(factor > 0.0f)) return DSERR_INVALIDPARAM;
  return SetListener(apply, [](DS3DLISTENER& l, const void* v) { l.flDistanceFactor = *static_cast<const FLOAT*>(v); },
                     &factor);
}

HRESULT PrimaryBuffer::SetDopplerFactor(FLOAT factor, DWORD apply) {
  // Zero is allowed and turns the Doppler effect off.
  if (factor < 0.0f) return DSERR_INVALIDPARAM;
  return SetListener(apply, [](DS3DLISTENER& l, const void* v) { l.flDopplerFactor = *static_cast<const FLOAT*>(v); },
                     &factor);
}

HRESULT PrimaryBuffer::SetRolloffFactor(FLOAT factor, DWORD apply) {
  if (factor < 0.0f) return DSERR_INVALIDPARAM;
  return SetListener(apply, [](DS3DLISTENER& l, const void* v) { l.flRolloffFactor = *static_cast<const FLOAT*>(v); },
                     &factor);
}

HRESULT PrimaryBuffer::SetOrientation(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT tx, FLOAT ty, FLOAT tz, DWORD apply) {
  // Both vectors travel as one change, so a new front is never applied with an old top.
  D3DVECTOR v[2] = {{fx, fy, fz}, {tx, ty, tz}};
  return SetListener(
      apply,
      [](DS3DLISTENER& l, const void* p) {
        l.vOrientFront = static_cast<const D3DVECTOR*>(p)[0];
        l.vOrientTop = static_cast<const D3DVECTOR*>(p)[1];
      },
      v);
}

HRESULT PrimaryBuffer::SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) {
  // Kept in DirectSound's left-handed form. Only ApplyListener flips z, so GetPosition returns
  // exactly what was set.
  D3DVECTOR v{x, y, z};
  return SetListener(apply, [](DS3DLISTENER& l, const void* p) { l.vPosition = *static_cast<const D3DVECTOR*>(p); },
                     &v);
}

HRESULT PrimaryBuffer::SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) {
  D3DVECTOR v{x, y, z};
  return SetListener(apply, [](DS3DLISTENER& l, const void* p) { l.vVelocity = *static_cast<const D3DVECTOR*>(p); },
                     &v);
}

}  // namespace kxp::sound

namespace kxp::soundtest {

// Affects SetAllParameters only, and lasts until it is called again with false.
void RefuseListenerParameters(bool refuse) { kxp::sound::g_refuseParameters = refuse; }

}  // namespace kxp::soundtest
