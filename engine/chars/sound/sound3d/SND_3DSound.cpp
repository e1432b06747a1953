// Positional sounds: records made from WAV entries, their channels, playing,
// stopping and silencing, and the per-frame update with distance culling.
#include <cmath>

#include "KX_Entity.h"
#include "SND_SoundInternal.h"

namespace {

// A record takes a free list slot and private buffers here, gets a channel when it plays, and
// gives everything back when stopped. Setters on the 3D buffer are deferred, so nothing they
// change is heard until the commit that ends the update. The update moves records that follow an
// entity, frees those whose buffer has finished, and silences or restarts looping ones by
// distance. Playing a sound runs the update too, so the two call each other.
constexpr float kDefaultMinDistance = 1.0f;
constexpr float kDefaultMaxDistance = 1000000000.0f;
constexpr float kFullVolumeLevel = 63.0f;

void CopyVector(float* to, const float* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

// The squared distance from the listener's culling position. A record that
// follows no entity has its place only in its 3D buffer: that position counts.
float SquaredDistanceToListener(const SND_3DSound& s) {
  float p[3];
  if (s.Entity) {
    CopyVector(p, s.Position);
  } else {
    D3DVECTOR v{};
    s.Buffer3D->GetPosition(&v);
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
  }
  const float* l = SND_Sound().ListenerPosition;
  float dx = p[0] - l[0], dy = p[1] - l[1], dz = p[2] - l[2];
  return dx * dx + dy * dy + dz * dz;
}

// One-shot sounds are left to finish at any distance, since a restart would begin them again. The
// Buffer3D test also protects the distance function, which reads that buffer when there is no
// entity.
bool Culls(const SND_3DSound& s) { return s.Loop && Use3DSound && s.Buffer3D; }

}  // namespace

SND_3DSound* SND_Initialize3DSound(int32_t wavIndex, int32_t loop) {
  if (!SND_WAVList || wavIndex < 0 || wavIndex >= SND_MaxWAV || !SND_WAVList[wavIndex].Loaded) return nullptr;
  int32_t index = SND_FindFree3DSound();
  if (index < 0) return nullptr;
  SND_3DSound* s = &SND_3DSoundList[index];
  *s = SND_3DSound{};
  s->InUse = 1;
  s->Loop = loop;
  s->Channel = -1;
  s->WAVIndex = wavIndex;
  // Culling agrees with the 3D buffer's default maximum distance until the
  // caller sets one; a reused record must not keep its last owner's limit.
  s->MaxDistanceSquared = kDefaultMaxDistance * kDefaultMaxDistance;
  SND_BufferDuplicate3D(SND_WAVList[wavIndex].Buffer, &s->Buffer3D, &s->Buffer);
  if (s->Buffer3D) {
    DS3DBUFFER p{sizeof(p)};
    p.vConeOrientation = {1.0f, 0.0f, 0.0f};
    p.flMinDistance = kDefaultMinDistance;
    p.flMaxDistance = kDefaultMaxDistance;
    p.dwMode = DS3DMODE_NORMAL;
    s->Buffer3D->SetAllParameters(&p, DS3D_DEFERRED);
  }
  SND_Set3DSoundVolume(s, 1.0f);
  return s;
}

// The entity is not owned and is read on every update, so detach with null before it is destroyed.
// Setting both positions alike keeps the next velocity free of a jump from the old place.
void SND_AttachToEntity(SND_3DSound* sound, KX_Entity* entity) {
  if (!sound) return;
  sound->Entity = entity;
  if (entity) {
    CopyVector(sound->Position, entity->Transform.Position);
    CopyVector(sound->LastPosition, entity->Transform.Position);
  }
  sound->Velocity[0] = sound->Velocity[1] = sound->Velocity[2] = 0.0f;
}

void SND_Set3DSoundPosition(SND_3DSound* sound, float x, float y, float z) {
  if (sound && sound->Buffer3D) sound->Buffer3D->SetPosition(x, y, z, DS3D_DEFERRED);
}

void SND_Set3DSoundVelocity(SND_3DSound* sound, float x, float y, float z) {
  if (sound && sound->Buffer3D) sound->Buffer3D->SetVelocity(x, y, z, DS3D_DEFERRED);
}

void SND_Set3DSoundDistance(SND_3DSound* sound, float minDistance, float maxDistance) {
  if (!sound || !sound->Buffer3D) return;
  sound->MaxDistanceSquared = maxDistance * maxDistance;
  sound->Buffer3D->SetMinDistance(minDistance, DS3D_DEFERRED);
  sound->Buffer3D->SetMaxDistance(maxDistance, DS3D_DEFERRED);
}

// The product is cut to a whole level: 0.5 gives 31.5, so level 31.
void SND_Set3DSoundVolume(SND_3DSound* sound, float volume) {
  if (sound) SND_BufferSetVolume(sound->Buffer, int32_t(volume * kFullVolumeLevel));
}

void SND_Play3DSound(SND_3DSound* sound) {
  if (!sound) return;
  int32_t channel = SND_FindFreeChannel();
  if (channel < 0) return;
  sound->Channel = channel;
  // This must be set before the update below, which would otherwise find a looping record idle and
  // play it again without end.
  sound->Playing = 1;
  SND_ChannelList[channel] = {1, sound};
  if (sound->Entity) {
    CopyVector(sound->Position, sound->Entity->Transform.Position);
    SND_Set3DSoundPosition(sound, sound->Position[0], sound->Position[1], sound->Position[2]);
  }
  SND_BufferPlay(sound->Buffer, sound->Loop);
  // Commits the deferred position now instead of at the next frame's update. A buffer that failed
  // to start is found not playing there, and its record is freed.
  SND_Update3DSounds();
}

// The slot can be handed out again at once, so a caller's pointer is no longer its own after this.
// The update does the same to a one-shot that has ended.
void SND_Stop3DSound(SND_3DSound* sound) {
  if (!sound) return;
  sound->Playing = 0;
  sound->InUse = 0;
  if (sound->Channel >= 0) {
    if (SND_ChannelList) SND_ChannelList[sound->Channel] = SND_Channel{};
    sound->Channel = -1;
  }
  if (SND_BufferIsPlaying(sound->Buffer)) SND_BufferStop(sound->Buffer);
  if (sound->Buffer3D) sound->Buffer3D->Release();
  if (sound->Buffer) sound->Buffer->Release();
  sound->Buffer3D = nullptr;
  sound->Buffer = nullptr;
}

// InUse stays 1, so with 3D sound on, a looping record within range is started again by the next
// update.
void SND_Silence3DSound(SND_3DSound* sound) {
  if (!sound || sound->Channel < 0) return;
  sound->Playing = 0;
  if (SND_ChannelList) SND_ChannelList[sound->Channel] = SND_Channel{};
  sound->Channel = -1;
  if (SND_BufferIsPlaying(sound->Buffer)) SND_BufferStop(sound->Buffer);
}

void SND_Update3DSounds(void) {
  // Comes before the loop because culling measures from the listener position stored here.
  if (Use3DSound) SND_ComputeListenerOrientation();
  for (int32_t i = 0; SND_3DSoundList && i < SND_Max3DSound; ++i) {
    SND_3DSound* s = &SND_3DSoundList[i];
    if (!s->InUse) continue;
    if (s->Entity) {
      CopyVector(s->LastPosition, s->Position);
      CopyVector(s->Position, s->Entity->Transform.Position);
      for (int k = 0; k < 3; ++k) s->Velocity[k] = s->Position[k] - s->LastPosition[k];
      SND_Set3DSoundVelocity(s, s->Velocity[0], s->Velocity[1], s->Velocity[2]);
      SND_Set3DSoundPosition(s, s->Position[0], s->Position[1], s->Position[2]);
    }
    if (!s->Playing) {
      // Playing runs this update again from the start; that pass cannot
      // restart this record, which plays by then.
      if (Culls(*s) && SquaredDistanceToListener(*s) < s->MaxDistanceSquared) SND_Play3DSound(s);
    } else if (!SND_BufferIsPlaying(s->Buffer)) {
      SND_Stop3DSound(s);
    } else if (Culls(*s) && SquaredDistanceToListener(*s) > s->MaxDistanceSquared) {
      // Both distance tests are strict, so a sound exactly at the limit keeps its state. With a
      // maximum of 50 the limit is 2500, and an offset of (30, 40, 0) gives 2500: neither started
      // nor silenced.
      SND_Silence3DSound(s);
    }
  }
  if (SND_Sound().Listener) SND_Sound().Listener->CommitDeferredSettings();
}
