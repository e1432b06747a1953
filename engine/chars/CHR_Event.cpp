// The motion-event dispatcher: while a motion plays, each active layer that
// is not attached fires the events of its copy of the motion whose frame
// the step passes (sounds, emitters, speed, trail colour and trail).
#include <cstring>

#include "CHR_CharacterInternal.h"
#include "CHR_Particle.h"
#include "CHR_Trail.h"
#include "KX_Entity.h"
#include "KX_Object.h"
#include "SND_Sound.h"

namespace {

void PlaySound(CHR_CharacterEntity* e, const CHR_SoundEventData& s) {
  char name[CHR_SHORT_NAME_SIZE];
  std::memcpy(name, s.Name, sizeof name);
  name[sizeof name - 1] = 0;
  const int32_t wav = SND_FindSound(name);
  if (wav < 0) return;
  SND_3DSound* sound = SND_Initialize3DSound(wav, 0);
  if (!sound) return;
  if (Use3DSound) {
    SND_AttachToEntity(sound, e->LayerEntities[0]);
    SND_Set3DSoundDistance(sound, s.MinDistance, s.MaxDistance);
  }
  SND_Play3DSound(sound);
}

// v turned by the matrix's rotation part (row vector).
void Rotate(const float* v, const float* m, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c];
}

void StartEmitter(CHR_CharacterEntity* e, int32_t layer, CHR_EmitterEventData& ev) {
  if (ev.Opposite) {
    // Nothing says where an opposite emitter goes: it makes none.
    KX_LOG("Character %s: opposite emitter event of type %d makes no emitter", e->Type->Name, ev.Type);
    return;
  }
  CHR_ParticleSystem* system = CHR_Particles.Active;
  if (!system || ev.Type < 0 || ev.Type >= system->NumEmitterTypes) {
    KX_LOG("Character %s: emitter event names type %d, which the particle system lacks", e->Type->Name, ev.Type);
    return;
  }
  const KX_Entity* body = e->LayerEntities[layer];
  const float* r = body->Transform.Rotation;
  ev.Bone = -1;
  if (ev.BoneName[0]) {
    // The bone is looked up in the first layer's skeleton; without one, or
    // without the bone, the emitter is placed as a boneless one.
    KX_Entity* bones = e->BonesEntities ? e->BonesEntities[0] : nullptr;
    const KX_Segment* bone = bones ? KX_FindSegment(bones, ev.BoneName) : nullptr;
    if (bone) ev.Bone = int32_t(bone - bones->Object->Segments);
    else KX_LOG("Character %s: emitter bone %s not found; placed without it", e->Type->Name, ev.BoneName);
  }
  float scaled[3], position[3], velocity[3];
  for (int c = 0; c < 3; ++c) scaled[c] = ev.Location[c] * body->Transform.Scale[c];
  Rotate(scaled, r, position);
  for (int c = 0; c < 3; ++c) position[c] += body->Transform.Position[c];
  Rotate(ev.Velocity, r, velocity);
  KX_Matrix orientation;
  KX_MatrixIdentity(orientation);
  const CHR_EmitterType& type = system->EmitterTypes[ev.Type];
  if (type.Flags & CHR_EMITTER_SPRAY) {
    KX_Matrix spray;
    KX_MatrixRotate(spray, type.SprayAngles[0], type.SprayAngles[1], type.SprayAngles[2]);
    // The spray turn first, then the body's rotation.
    KXVIRT_MatrixMultiply(r, spray, orientation);
  }
  const int32_t index = CHR_CreateEmitter(ev.Type, position, velocity, orientation);
  if (index >= 0 && ev.Bone >= 0) {
    CHR_Emitter& emitter = CHR_Particles.Emitters[index];
    emitter.Character = e;
    emitter.Bone = ev.Bone;
    CHR_FollowBone(&emitter);
  }
}

void Fire(CHR_CharacterEntity* e, int32_t layer, CHR_MotionEvent& ev) {
  switch (ev.Type) {
    case CHR_EVENT_SOUND: PlaySound(e, ev.Sound); break;
    case CHR_EVENT_EMITTER: StartEmitter(e, layer, ev.Emitter); break;
    case CHR_EVENT_SPEED: std::memcpy(e->Speed, ev.Speed, sizeof e->Speed); break;
    case CHR_EVENT_TRAIL_COLOR: e->TrailColor = ev.TrailColor; break;
    case CHR_EVENT_TRAIL:
      e->TrailOn = ev.Trail.On;
      std::memcpy(e->TrailPoints, ev.Trail.Points, sizeof e->TrailPoints);
      if (ev.Trail.On) CHR_StartTrail(e, layer);
      break;
    default: break;  // collision records stay for the host
  }
}

}  // namespace

void CHR_FireMotionEvents(CHR_CharacterEntity* e, int32_t layer, float elapsed) {
  if (!e || !e->Type || layer < 0 || layer >= e->Type->NumLayers) return;
  CHR_CharacterLayer& l = e->Type->Layers[layer];
  CHR_SetActiveParticleSystem(l.ParticleSystem);
  // The table always holds every motion number; its count only serves the
  // look-up by name, so a script without NUM_MOTIONS still fires its events.
  if (!l.ParticleSystem || !l.Motions || e->CurrentMotion < 0 || e->CurrentMotion >= CHR_MAX_MOTIONS) return;
  CHR_Motion& motion = l.Motions->Motions[e->CurrentMotion];
  if (!motion.Events) return;
  const float from = e->Frame, to = e->Frame + elapsed;
  for (int32_t i = 0; i < motion.NumEvents; ++i) {
    CHR_MotionEvent& ev = motion.Events[i];
    const float at = float(ev.Frame);
    if (from <= at && at < to) Fire(e, layer, ev);
  }
}
