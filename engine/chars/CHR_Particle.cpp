// Character particles and emitters: the two engine-wide pools (fixed arrays
// linked by pool index, a free list and an active list each), creating and
// retiring records, and the per-frame steps that move, fade, colour, animate
// and draw particles and let emitters spawn them.
#include "CHR_Particle.h"

#include <direct.h>

#include <cmath>
#include <cstring>

#include "CHR_Character.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_ParticleInternal.h"
#include "KX_TransformInternal.h"

// Runs particles and emitters out of two pools whose state is all in this one global. Creating a
// record takes it off the free list, copies its type over it and links it into the active list;
// removing it gives it back. CHR_UpdateEmitters moves the emitters and spawns through
// CHR_CreateParticle, while CHR_UpdateParticles steps what was spawned. The pools have to be
// allocated before anything can be created, and an emitter also needs an active system.
// gSpawnModels hands the model table from the spawning emitter to its animated particles.
CHR_ParticleGlobals CHR_Particles = {nullptr, 0, -1, -1, nullptr, 0, -1, -1, nullptr, nullptr, nullptr};

namespace {

CHR_ParticleGlobals& G() { return CHR_Particles; }

// The models a new animated particle takes its frames from: the active
// system's, or the spawning emitter's while it spawns.
KX_Object** gSpawnModels = nullptr;

// v x m for a row vector, translation included.
void TransformPoint(const float* v, const float* m, float* out) {
  // The input is copied first, so out may be the same array as v. Elements 12 to 14 of the matrix
  // are the translation, which is all that is left when v is the origin.
  const float x = v[0], y = v[1], z = v[2];
  for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

}  // namespace

// --- Systems ---

CHR_ParticleSystem* CHR_AllocParticleSystem(int32_t emitterTypes, int32_t particleTypes) {
  if (emitterTypes < 0 || emitterTypes > CHR_MAX_EMITTER_TYPES || particleTypes < 0 ||
      particleTypes > CHR_MAX_PARTICLE_TYPES)
    return nullptr;
  auto* s = static_cast<CHR_ParticleSystem*>(KX_malloc(sizeof(CHR_ParticleSystem)));
  if (!s) return nullptr;
  // Clears the slots and both table pointers, so that CHR_FreeParticleSystem can take the
  // half-built system if a table below can't be allocated.
  std::memset(s, 0, sizeof *s);
  // At least one record each, so that an empty table is still a table.
  s->EmitterTypes = static_cast<CHR_EmitterType*>(KX_malloc(sizeof(CHR_EmitterType) * size_t(emitterTypes + 1)));
  s->ParticleTypes = static_cast<CHR_ParticleType*>(KX_malloc(sizeof(CHR_ParticleType) * size_t(particleTypes + 1)));
  if (!s->EmitterTypes || !s->ParticleTypes) {
    CHR_FreeParticleSystem(s);
    return nullptr;
  }
  std::memset(s->EmitterTypes, 0, sizeof(CHR_EmitterType) * size_t(emitterTypes + 1));
  std::memset(s->ParticleTypes, 0, sizeof(CHR_ParticleType) * size_t(particleTypes + 1));
  // The counts leave out the spare record: for 3 types, 4 records are allocated and indices 0 to 2
  // are valid.
  s->NumEmitterTypes = emitterTypes;
  s->NumParticleTypes = particleTypes;
  return s;
}

// Emitters made from the system keep pointers to its particle types and model slots, so they have
// to be removed before it is freed.
void CHR_FreeParticleSystem(CHR_ParticleSystem* system) {
  if (!system) return;
  for (int32_t i = 0; i < CHR_PARTICLE_SLOTS; ++i) {
    KX_FreeEntity(system->Entities[i]);
    KX_FreeObject(system->Models[i]);
  }
  KX_free(system->EmitterTypes);
  KX_free(system->ParticleTypes);
  // Both globals would otherwise point into freed memory. With no active system, CHR_CreateEmitter
  // returns -1.
  if (G().Active == system) {
    G().Active = nullptr;
    gSpawnModels = nullptr;
  }
  KX_free(system);
}

void CHR_SetActiveParticleSystem(CHR_ParticleSystem* system) {
  if (!system) {
    KX_FatalError("Particle System not initialized in CHR_SetActiveParticleSystem", "Error");
    return;
  }
  G().Active = system;
  // This is the system's own slot array, not a copy, so a model put in a slot later is seen too.
  gSpawnModels = system->Models;
}

// --- Particles ---

void CHR_AllocParticles(int32_t capacity) {
  // Any earlier pool goes first, with every particle still in it. A capacity of 0 or less
  // therefore just leaves no pool, and CHR_CreateParticle then does nothing.
  CHR_FreeParticles();
  if (capacity <= 0) return;
  if (capacity > 65536) capacity = 65536;  // pool indices are 16-bit
  auto* pool = static_cast<CHR_Particle*>(KX_malloc(sizeof(CHR_Particle) * size_t(capacity)));
  auto* inUse = static_cast<uint8_t*>(KX_malloc(size_t(capacity)));
  // The globals are set only when both blocks exist, so there is never a pool without its marks.
  if (!pool || !inUse) {
    KX_free(pool);
    KX_free(inUse);
    return;
  }
  std::memset(pool, 0, sizeof(CHR_Particle) * size_t(capacity));
  std::memset(inUse, 0, size_t(capacity));
  kxpart::LinkFree(pool, capacity);
  G().Particles = pool;
  G().ParticleInUse = inUse;
  G().ParticleCapacity = capacity;
  G().FreeParticleHead = 0;
  G().ActiveParticleHead = -1;
}

void CHR_FreeParticles(void) {
  KX_free(G().Particles);
  KX_free(G().ParticleInUse);
  G().Particles = nullptr;
  G().ParticleInUse = nullptr;
  G().ParticleCapacity = 0;
  // -1 ends a list, so both lists are empty once the pool is gone.
  G().FreeParticleHead = G().ActiveParticleHead = -1;
}

void CHR_CreateParticle(CHR_ParticleType* type, float x, float y, float z, float vx, float vy, float vz) {
  CHR_ParticleGlobals& g = G();
  // An emitter without a particle type passes null here: it keeps its timing but spawns nothing.
  if (!type || !g.Particles) return;
  const int32_t i = kxpart::Take(g.Particles, g.ParticleInUse, g.FreeParticleHead);
  if (i < 0) return;
  CHR_Particle& p = g.Particles[i];
  // Overwrites the whole record, links included, so it has to come after Take and before
  // LinkActive.
  p = *type;
  kxpart::LinkActive(g.Particles, i, g.ActiveParticleHead);
  p.Position[0] = x, p.Position[1] = y, p.Position[2] = z;
  p.Velocity[0] = vx, p.Velocity[1] = vy, p.Velocity[2] = vz;
  p.Alpha = int16_t(p.StartAlpha);
  p.Scale = p.StartScale;
  p.TimeLeft = float(p.LifeTime);
  if (p.Flags & CHR_PARTICLE_ANIMATION) {
    p.CurrentFrame = p.FirstFrame;
    // Remembered per particle, because gSpawnModels changes with the next emitter that spawns.
    p.Models = gSpawnModels;
    p.AnimTimer = 0.0f;
  }
}

void CHR_RemoveParticle(uint16_t index) {
  CHR_ParticleGlobals& g = G();
  kxpart::Release(g.Particles, g.ParticleInUse, g.ParticleCapacity, index, g.FreeParticleHead, g.ActiveParticleHead);
}

void CHR_DrawParticle(CHR_Particle* particle) {
  KX_Entity* entity = particle->Entity;
  if (!entity) return;
  // CurrentFrame is unsigned, so the upper bound alone keeps it within the model slots.
  if ((particle->Flags & CHR_PARTICLE_ANIMATION) && particle->Models && particle->CurrentFrame < CHR_PARTICLE_SLOTS) {
    KX_Object* model = particle->Models[particle->CurrentFrame];
    // The entity's segment blocks were made for its first model: only a
    // model of as many segments can take its place.
    if (model && entity->Object && model->NumSegments == entity->Object->NumSegments) {
      entity->Object = model;
      if (particle->Flags & CHR_PARTICLE_ALPHA) {
        // The entity is shared by all particles of the type, so this particle's alpha is written
        // just before its own draw, on the material found after the model was swapped.
        if (KX_Material* m = kxpart::EntityMaterial(entity)) m->Alpha = float(particle->Alpha);
      }
    }
  }
  KX_TransformEntity(entity);
  KX_RenderEntity(entity);
}

void CHR_UpdateParticles(float elapsed) {
  // Expired particles go back through CHR_RemoveParticle. The cast loses nothing, since the pool
  // holds at most 65536 records and the last index is 65535.
  kxpart::UpdateAll(G().Particles, G().ActiveParticleHead, elapsed, [](int32_t i) { CHR_RemoveParticle(uint16_t(i)); });
}

// --- Emitters ---

void CHR_AllocEmitters(int32_t capacity) {
  CHR_FreeEmitters();
  if (capacity <= 0) return;
  if (capacity > 65536) capacity = 65536;
  auto* pool = static_cast<CHR_Emitter*>(KX_malloc(sizeof(CHR_Emitter) * size_t(capacity)));
  auto* inUse = static_cast<uint8_t*>(KX_malloc(size_t(capacity)));
  // As with the particles, pool and marks are published together or not at all.
  if (!pool || !inUse) {
    KX_free(pool);
    KX_free(inUse);
    return;
  }
  std::memset(pool, 0, sizeof(CHR_Emitter) * size_t(capacity));
  std::memset(inUse, 0, size_t(capacity));
  kxpart::LinkFree(pool, capacity);
  G().Emitters = pool;
  G().EmitterInUse = inUse;
  G().EmitterCapacity = capacity;
  G().FreeEmitterHead = 0;
  G().ActiveEmitterHead = -1;
}

void CHR_FreeEmitters(void) {
  KX_free(G().Emitters);
  KX_free(G().EmitterInUse);
  G().Emitters = nullptr;
  G().EmitterInUse = nullptr;
  G().EmitterCapacity = 0;
  G().FreeEmitterHead = G().ActiveEmitterHead = -1;
}

int32_t CHR_CreateEmitter(int32_t type, const float* position, const float* velocity, const float* orientation) {
  CHR_ParticleGlobals& g = G();
  // A missing pool or system fails silently; only a type outside the active system's table is
  // logged.
  if (!g.Emitters || !g.Active || type < 0 || type >= g.Active->NumEmitterTypes) {
    if (g.Active && (type < 0 || type >= g.Active->NumEmitterTypes))
      KX_LOG("Emitter type %d is not one of the particle system's %d", type, g.Active->NumEmitterTypes);
    return -1;
  }
  const int32_t i = kxpart::Take(g.Emitters, g.EmitterInUse, g.FreeEmitterHead);
  if (i < 0) return -1;
  CHR_Emitter& e = g.Emitters[i];
  e = g.Active->EmitterTypes[type];
  kxpart::LinkActive(g.Emitters, i, g.ActiveEmitterHead);
  for (int c = 0; c < 3; ++c) {
    // All three positions start equal, so the previous spawn position is valid before the first
    // move. A null position means the origin, a null velocity rest.
    e.Position[c] = e.SpawnPosition[c] = e.PreviousSpawnPosition[c] = position ? position[c] : 0.0f;
    e.Velocity[c] = velocity ? velocity[c] : 0.0f;
  }
  if (orientation) std::memcpy(e.Orientation, orientation, sizeof e.Orientation);
  else KX_MatrixIdentity(e.Orientation);
  e.LifeLeft = float(e.TimeLimit);
  e.BouncesLeft = e.BounceCount;
  e.SpawnTimer = 0.0f;
  // Taken at creation, so the emitter's particles keep using this system's models even after
  // another system becomes active.
  e.Models = g.Active->Models;
  e.Character = nullptr;
  // A new emitter follows nothing. To attach it, set both Character and Bone afterwards; its type
  // also needs the movement flag, since CHR_UpdateEmitters calls CHR_FollowBone only under that
  // flag.
  e.Bone = -1;
  return i;
}

void CHR_RemoveEmitter(uint16_t index) {
  CHR_ParticleGlobals& g = G();
  kxpart::Release(g.Emitters, g.EmitterInUse, g.EmitterCapacity, index, g.FreeEmitterHead, g.ActiveEmitterHead);
}

void CHR_FollowBone(CHR_Emitter* emitter) {
  const CHR_CharacterEntity* c = emitter ? emitter->Character : nullptr;
  // If any part of the chain from character to bone is missing, the emitter stays where it was.
  if (!c || emitter->Bone < 0 || !c->BonesEntities || !c->BonesEntities[0] || !c->LayerEntities ||
      !c->LayerEntities[0])
    return;
  const KX_Entity* bones = c->BonesEntities[0];
  if (!bones->Object || emitter->Bone >= bones->Object->NumSegments) return;
  const KX_Entity* body = c->LayerEntities[0];
  // W first, then the body's rotation E, then its translation T.
  KX_Matrix ew, t, tew;
  KX_MatrixThen(bones->Object->Segments[emitter->Bone].WorldMatrix, body->Transform.Rotation, ew);
  KX_MatrixTranslate(t, body->Transform.Position[0], body->Transform.Position[1], body->Transform.Position[2]);
  KX_MatrixThen(ew, t, tew);
  const float origin[3] = {0, 0, 0};
  // Carrying the origin through the matrix leaves just its translation, the bone's place in the
  // world.
  TransformPoint(origin, tew, emitter->Position);
  std::memcpy(emitter->SpawnPosition, emitter->Position, sizeof emitter->Position);
}

void CHR_UpdateEmitters(float elapsed) {
  CHR_ParticleGlobals& g = G();
  if (!g.Emitters) return;
  int32_t i = g.ActiveEmitterHead;
  while (i >= 0) {
    CHR_Emitter& em = g.Emitters[i];
    // Read before anything can remove the emitter, because removal relinks the record.
    const int32_t next = em.Next;
    // Comes before the move, so the new velocity counts in this same update. With gravity -0.5 and
    // 2 elapsed frames, the vertical velocity drops by 1.
    if (em.Flags & CHR_EMITTER_GRAVITY) em.Velocity[1] += elapsed * em.Gravity;
    if (em.Flags & CHR_EMITTER_MOVEMENT) {
      // Saved before the move, so that it still holds the last update's spawn position.
      std::memcpy(em.PreviousSpawnPosition, em.SpawnPosition, sizeof em.SpawnPosition);
      if (em.Bone >= 0 && em.Character) {
        CHR_FollowBone(&em);
      } else {
        // Once per update, whatever the elapsed time.
        for (int c = 0; c < 3; ++c) em.Position[c] += em.Velocity[c];
        std::memcpy(em.SpawnPosition, em.Position, sizeof em.Position);
      }
    }
    if ((em.Flags & CHR_EMITTER_PROCEDURE) && em.Procedure) {
      em.Procedure(&em);
      // The procedure may have removed its own emitter. The record is then on the free list and
      // must not be touched again, so the walk goes on with the saved index.
      if (!g.EmitterInUse[i]) {
        i = next;
        continue;
      }
    }
    // Removal waits until the spawn loop is over, since the loop still works on the record.
    bool remove = false;
    em.SpawnTimer += elapsed;
    // Catches up on every delay that has passed and carries the rest over. With a delay of 2 and a
    // timer of 5, it spawns at 5 and at 3 and leaves 1 for the next update.
    while (em.Delay <= em.SpawnTimer) {
      // Turns once per spawn round, not per frame, and before the particles are placed. The turns
      // add up in BaseRotation: with a quarter turn per round, the spawn point is back at the same
      // place every four rounds.
      if (em.Flags & CHR_EMITTER_ROTATION) {
        KX_Matrix turned;
        KXVIRT_MatrixMultiply(em.BaseRotation, em.AngularRotation, turned);
        std::memcpy(em.BaseRotation, turned, sizeof turned);
        float d[3];
        TransformPoint(em.RotationDistance, em.BaseRotation, d);
        for (int c = 0; c < 3; ++c) em.SpawnPosition[c] = em.Position[c] + d[c];
      }
      // Kept to see whether the subtraction had any effect: as a float, 1000000000 minus 1 is
      // still 1000000000. A delay of 0 is caught the same way, after one round.
      const float before = em.SpawnTimer;
      em.SpawnTimer -= em.Delay;
      for (int32_t n = 0; n < em.ParticlesPerSpawn; ++n) {
        float pos[3], vel[3] = {0, 0, 0};
        std::memcpy(pos, em.SpawnPosition, sizeof pos);
        // The random factor runs from -0.5 to 0.4999, so RandomDistance is the full width of the
        // spread: 10 moves each axis by about -5 to 5.
        if (em.Flags & CHR_EMITTER_RANDOM_DISTANCE)
          for (int c = 0; c < 3; ++c) pos[c] += float(rand() % 10000 - 5000) * float(em.RandomDistance) * 0.0001f;
        // Random velocity takes precedence over spray when both flags are set; with neither,
        // particles start at rest.
        if (em.Flags & CHR_EMITTER_RANDOM_VELOCITY) {
          for (int c = 0; c < 3; ++c) vel[c] = float(rand() % 10000 - 5000) * float(em.RandomVelocity) * 0.0001f;
        } else if (em.Flags & CHR_EMITTER_SPRAY) {
          float spray[3];
          spray[0] = float(rand() % 10000 - 5000) * em.SpraySpread * 0.0001f;
          spray[1] = float(rand() % 10000 - 5000) * em.SpraySpread * 0.0001f;
          spray[2] = em.SpraySpeed;
          // The spray points along z with its spread in x and y, then Orientation turns it.
          // TransformPoint also adds the translation, so Orientation must be a pure rotation.
          TransformPoint(spray, em.Orientation, vel);
        }
        gSpawnModels = em.Models;
        CHR_CreateParticle(em.ParticleType, pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]);
      }
      if (em.Flags & CHR_EMITTER_ONE_SHOT) remove = true;
      // A timer too large for the delay to lower it would spawn for ever.
      if (em.SpawnTimer == before) break;
    }
    // Back to the active system's models, for particles created outside an emitter.
    gSpawnModels = g.Active ? g.Active->Models : nullptr;
    if (remove) {
      CHR_RemoveEmitter(uint16_t(i));
    } else if ((em.Flags & CHR_EMITTER_TIME_LIMIT) && !(em.Flags & CHR_EMITTER_ONE_SHOT)) {
      // A one-shot emitter ends by its spawn, whatever time limit it also has.
      em.LifeLeft -= elapsed;
      // Tested after spawning, so the last update still spawns. A limit of 60 with 1 frame elapsed
      // per update removes the emitter in the 60th.
      if (em.LifeLeft <= 0.0f) CHR_RemoveEmitter(uint16_t(i));
    }
    i = next;
  }
}
