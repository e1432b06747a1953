// The 3D interface of a sound buffer: position, velocity, distances, cone and
// mode, immediate or deferred until the listener commits, on its OpenAL source.
#include <algorithm>
#include <cstring>

#include "sound_internal.h"

namespace kxp::sound {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// DirectSound is left-handed with +z ahead, OpenAL right-handed.
void SetVector(ALuint source, ALenum what, const D3DVECTOR& v) { alSource3f(source, what, v.x, v.y, -v.z); }
}  // namespace

// Position and velocity stay zero from the initialisation. The values are in DirectSound's
// coordinates, where +z is ahead; SetVector turns them when they are sent.
DS3DBUFFER Default3DBuffer() {
  DS3DBUFFER b{};
  b.dwSize = sizeof(DS3DBUFFER);
  b.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
  b.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
  b.vConeOrientation = {0.0f, 0.0f, 1.0f};
  b.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
  b.flMinDistance = DS3D_DEFAULTMINDISTANCE;
  b.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
  b.dwMode = DS3DMODE_NORMAL;
  return b;
}

// Sends the difference between the given values and applied3D_ to the source. Without a source
// nothing is recorded either, so alSet_ stays as it was.
void Buffer::Apply3D(const DS3DBUFFER& values, const DS3DLISTENER& listener) {
  ALuint s = feed_->Source();
  if (!s) return;
  const DS3DBUFFER b = values;
  float rolloff = listener.flRolloffFactor;
  // Velocities only make the Doppler shift: without it they are not sent.
  bool doppler = listener.flDopplerFactor != 0.0f;
  // Only what changed goes to OpenAL: a commit of many buffers that moved
  // sends their positions (and velocities) alone.
  const DS3DBUFFER& was = applied3D_;
  // Rolloff and Doppler come from the listener and are not part of the compared structure, so a
  // change in either forces a full send, as does the first call.
  bool all = !alSet_ || rolloff != appliedRolloff_ || doppler != appliedDoppler_;
  // Compares raw bytes, so 0.0 and -0.0 count as different; that costs one extra send and nothing
  // else.
  auto changed = [&](const void* a, const void* c, size_t n) { return all || std::memcmp(a, c, n) != 0; };
  // A disabled buffer is placed at the listener itself: relative to it, at the origin and with no
  // rolloff, so distance does not weaken it.
  bool disabled = b.dwMode == DS3DMODE_DISABLE;
  bool modeChanged = changed(&b.dwMode, &was.dwMode, sizeof(DWORD));
  if (modeChanged) {
    alSourcei(s, AL_SOURCE_RELATIVE, b.dwMode == DS3DMODE_NORMAL ? AL_FALSE : AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, disabled ? 0.0f : rolloff);
  }
  // The mode counts too: disabling sends zero in place of the position, so enabling again must
  // send the real one even if it never changed.
  if (modeChanged || changed(&b.vPosition, &was.vPosition, sizeof(D3DVECTOR)))
    SetVector(s, AL_POSITION, disabled ? D3DVECTOR{} : b.vPosition);
  // With Doppler off, velocity goes out only on a full send, as zero. Switching Doppler off causes
  // such a send, which clears the last velocity from the source.
  if (doppler ? modeChanged || changed(&b.vVelocity, &was.vVelocity, sizeof(D3DVECTOR)) : all)
    SetVector(s, AL_VELOCITY, disabled || !doppler ? D3DVECTOR{} : b.vVelocity);
  // A cone whose outside volume is full changes nothing: the source stays
  // omnidirectional, which spares OpenAL the cone's angle on every update.
  bool cone = b.lConeOutsideVolume != DSBVOLUME_MAX;
  // The outside volume decides whether there is a cone at all, so a change in it must resend the
  // direction. A zero direction makes an OpenAL source omnidirectional.
  if (changed(&b.vConeOrientation, &was.vConeOrientation, sizeof(D3DVECTOR)) ||
      changed(&b.lConeOutsideVolume, &was.lConeOutsideVolume, sizeof(LONG)))
    SetVector(s, AL_DIRECTION, cone ? b.vConeOrientation : D3DVECTOR{});
  // One comparison of 8 bytes covers both angles, as the outside angle directly follows the inside
  // one in DS3DBUFFER.
  if (changed(&b.dwInsideConeAngle, &was.dwInsideConeAngle, 2 * sizeof(DWORD))) {
    alSourcef(s, AL_CONE_INNER_ANGLE, float(b.dwInsideConeAngle));
    alSourcef(s, AL_CONE_OUTER_ANGLE, float(b.dwOutsideConeAngle));
  }
  if (changed(&b.lConeOutsideVolume, &was.lConeOutsideVolume, sizeof(LONG)))
    alSourcef(s, AL_CONE_OUTER_GAIN, GainOfVolume(b.lConeOutsideVolume));
  // Covers the minimum and maximum distance together, which are neighbours in the structure as
  // well.
  if (changed(&b.flMinDistance, &was.flMinDistance, 2 * sizeof(FLOAT))) {
    alSourcef(s, AL_REFERENCE_DISTANCE, b.flMinDistance);
    alSourcef(s, AL_MAX_DISTANCE, b.flMaxDistance);
  }
  // Stored only after all the comparisons: was refers to applied3D_, so an earlier update would
  // hide the changes still to be sent.
  applied3D_ = b;
  appliedRolloff_ = rolloff;
  appliedDoppler_ = doppler;
  alSet_ = true;
}

// Uses the listener's applied settings, so listener changes still waiting for a commit do not leak
// into the source.
void Buffer::Commit3D() { Apply3D(pending3D_, device_->listener.applied); }

// The one path for all the 3D setters. The change is written to pending3D_ under the core lock and
// sent at once only for DS3D_IMMEDIATE. The value is used during the call alone, so callers may
// pass the address of a local.
HRESULT Buffer::Set3D(DWORD apply, void (*change)(DS3DBUFFER&, const void*), const void* value) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  change(pending3D_, value);
  if (apply == DS3D_IMMEDIATE) Commit3D();
  return DS_OK;
}

// The getters read pending3D_, so a deferred value is returned even before it can be heard.
HRESULT Buffer::GetAllParameters(LPDS3DBUFFER params) {
  if (!params || params->dwSize < sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  *params = pending3D_;
  return DS_OK;
}

HRESULT Buffer::GetConeAngles(LPDWORD inside, LPDWORD outside) {
  // Either pointer may be null, but not both.
  if (!inside && !outside) return DSERR_INVALIDPARAM;
  if (inside) *inside = pending3D_.dwInsideConeAngle;
  if (outside) *outside = pending3D_.dwOutsideConeAngle;
  return DS_OK;
}

HRESULT Buffer::GetConeOrientation(D3DVECTOR* v) { return GiveBack(v, pending3D_.vConeOrientation); }

HRESULT Buffer::GetConeOutsideVolume(LPLONG volume) { return GiveBack(volume, pending3D_.lConeOutsideVolume); }

HRESULT Buffer::GetMaxDistance(FLOAT* d) { return GiveBack(d, pending3D_.flMaxDistance); }

HRESULT Buffer::GetMinDistance(FLOAT* d) { return GiveBack(d, pending3D_.flMinDistance); }

HRESULT Buffer::GetMode(LPDWORD mode) { return GiveBack(mode, pending3D_.dwMode); }

HRESULT Buffer::GetPosition(D3DVECTOR* v) { return GiveBack(v, pending3D_.vPosition); }

HRESULT Buffer::GetVelocity(D3DVECTOR* v) { return GiveBack(v, pending3D_.vVelocity); }

HRESULT Buffer::SetAllParameters(LPCDS3DBUFFER params, DWORD apply) {
  // Everything is checked before anything is stored, so a refused call leaves the pending values
  // untouched. The distances are tested as !(x > 0) because that also turns away NaN, which x <= 0
  // would let through.
  if (!params || params->dwSize < sizeof(DS3DBUFFER) || params->dwMode > DS3DMODE_DISABLE ||
      params->dwInsideConeAngle > DS3D_MAXCONEANGLE || params->dwOutsideConeAngle > DS3D_MAXCONEANGLE ||
      params->lConeOutsideVolume < DSBVOLUME_MIN || params->lConeOutsideVolume > DSBVOLUME_MAX ||
      !(params->flMinDistance > 0.0f) || !(params->flMaxDistance > 0.0f))
    return DSERR_INVALIDPARAM;
  return Set3D(apply, [](DS3DBUFFER& b, const void* v) { b = *static_cast<const DS3DBUFFER*>(v); }, params);
}

HRESULT Buffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
  if (inside > DS3D_MAXCONEANGLE || outside > DS3D_MAXCONEANGLE) return DSERR_INVALIDPARAM;
  // Set3D passes a single pointer, so both angles travel in one array, inside first; the lambda
  // relies on that order.
  DWORD angles[2] = {inside, outside};
  return Set3D(
      apply,
      [](DS3DBUFFER& b, const void* v) {
        b.dwInsideConeAngle = static_cast<const DWORD*>(v)[0];
        b.dwOutsideConeAngle = static_cast<const DWORD*>(v)[1];
      },
      angles);
}

HRESULT Buffer::SetConeOrientation(FLOAT x, FLOAT y, FLOAT z, DWORD apply) {
  // The vector is stored as given, with no scaling to unit length.
  D3DVECTOR v{x, y, z};
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.vConeOrientation = *static_cast<const D3DVECTOR*>(p); },
               &v);
}

HRESULT Buffer::SetConeOutsideVolume(LONG volume, DWORD apply) {
  // The same range as for a buffer's volume, since GainOfVolume converts it too.
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.lConeOutsideVolume = *static_cast<const LONG*>(p); },
               &volume);
}

HRESULT Buffer::SetMaxDistance(FLOAT distance, DWORD apply) {
  // Written this way round to refuse NaN as well as zero and negative distances.
  if (!(distance > 0.0f)) return DSERR_INVALIDPARAM;
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.flMaxDistance = *static_cast<const FLOAT*>(p); },
               &distance);
}

HRESULT Buffer::SetMinDistance(FLOAT distance, DWORD apply) {
  if (!(distance > 0.0f)) return DSERR_INVALIDPARAM;
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.flMinDistance = *static_cast<const FLOAT*>(p); },
               &distance);
}

HRESULT Buffer::SetMode(DWORD mode, DWORD apply) {
  // The mode is unsigned and DS3DMODE_DISABLE is the highest of the three modes, so one comparison
  // is enough.
  if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.dwMode = *static_cast<const DWORD*>(p); }, &mode);
}

HRESULT Buffer::SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) {
  // Kept in DirectSound's left-handed form, so GetPosition returns exactly what was set; z is
  // negated only on the way to OpenAL.
  D3DVECTOR v{x, y, z};
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.vPosition = *static_cast<const D3DVECTOR*>(p); }, &v);
}

HRESULT Buffer::SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) {
  // Stored even while the listener's Doppler factor is 0, so the velocity is there to be sent once
  // Doppler is turned on.
  D3DVECTOR v{x, y, z};
  return Set3D(apply, [](DS3DBUFFER& b, const void* p) { b.vVelocity = *static_cast<const D3DVECTOR*>(p); }, &v);
}

}  // namespace kxp::sound
