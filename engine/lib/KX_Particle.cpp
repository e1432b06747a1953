// Engine particles and emitters: the pools (index-linked free and active
// lists in KX_Globals, with an in-use mark per record kept here beside them),
// the type setters, and the updates that spawn, move, fade and draw.
#include "KX_Particle.h"

#include <direct.h>

#include <cstring>

#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_ParticleInternal.h"

namespace {

// In-use marks beside the pools; the records' own layout is the host's.
uint8_t* gParticleInUse = nullptr;
// One byte per record of the emitter pool, nonzero while that record is active; null when there is
// no pool or its capacity is 0.
uint8_t* gEmitterInUse = nullptr;
int32_t gParticleTypeCount = 0;
// Bounds the type index in KX_CreateEmitter; 0 while no table exists.
int32_t gEmitterTypeCount = 0;

KX_ParticleType& PType(int32_t i) { return KX_Globals.ParticleTypes[i]; }
// The reference points into the table, so it ends with the next KX_AllocEmitters or
// KX_FreeEmitters.
KX_EmitterType& EType(int32_t i) { return KX_Globals.EmitterTypes[i]; }

// (r mod 2d - d) / 127 with a fresh r; a spread of 0 adds nothing (and
// takes no modulo by 0).
float Spread(int32_t d) {
  // Drawn before the test for 0, so a call uses up one random number whatever the spread.
  const int32_t r = rand();
  if (d == 0) return 0.0f;
  // With d = 128 the remainder runs from 0 to 255, the difference from -128 to 127, and the result
  // from about -1.008 to 1. The bounds on d keep 2 * d inside 32 bits; larger spreads take the
  // 64-bit line below.
  if (d > -(1 << 29) && d < (1 << 29)) return float(r % (2 * d) - d) * (1.0f / 127.0f);
  return float(int64_t(r) % (2 * int64_t(d)) - d) * (1.0f / 127.0f);
}

// KX_SetEmitterCollisionProc stores this in place of a null procedure.
void NoProcedure(KX_Emitter*) {}

}  // namespace

// --- Particles ---

namespace {

// Makes a zeroed pool of at most 65,536 records (pool indices are 16-bit)
// with its in-use marks, linked into one free list, and a zeroed table of
// types + 1 entries. False, with nothing allocated, when memory runs out.
template <typename Record, typename Type>
bool MakePool(int32_t& capacity, int32_t& types, Record*& pool, uint8_t*& inUse, Type*& table) {
  // capacity and types are references: the callers store the limited values, not the ones they
  // were given.
  if (capacity < 0) capacity = 0;
  if (capacity > 65536) capacity = 65536;
  if (types < 0) types = 0;
  // A capacity of 0 is valid and gives no pool and no marks, but still a type table, so the type
  // setters keep working.
  pool = capacity ? static_cast<Record*>(KX_malloc(sizeof(Record) * size_t(capacity))) : nullptr;
  inUse = capacity ? static_cast<uint8_t*>(KX_malloc(size_t(capacity))) : nullptr;
  // The extra entry keeps the size above zero even for 0 types.
  table = static_cast<Type*>(KX_malloc(sizeof(Type) * size_t(types + 1)));
  if ((capacity && (!pool || !inUse)) || !table) {
    KX_free(pool);
    KX_free(inUse);
    KX_free(table);
    return false;
  }
  if (capacity) {
    std::memset(pool, 0, sizeof(Record) * size_t(capacity));
    std::memset(inUse, 0, size_t(capacity));
    // Linking has to follow the clearing, because the list links live inside the records.
    kxpart::LinkFree(pool, capacity);
  }
  std::memset(table, 0, sizeof(Type) * size_t(types + 1));
  return true;
}

}  // namespace

void KX_AllocParticles(int32_t capacity, int32_t types) {
  // The old pool goes first, so a failed allocation leaves the empty state set by
  // KX_FreeParticles, not the former pool.
  KX_FreeParticles();
  KX_Particle* pool;
  uint8_t* inUse;
  KX_ParticleType* table;
  if (!MakePool(capacity, types, pool, inUse, table)) return;
  KX_Globals.ParticlePool = pool;
  KX_Globals.ParticleCapacity = capacity;
  KX_Globals.ParticleTypes = table;
  KX_Globals.FreeParticleHead = capacity ? 0 : -1;
  KX_Globals.ActiveParticleHead = -1;
  gParticleInUse = inUse;
  gParticleTypeCount = types;
}

// Resets the pointers, heads and counts as well as freeing, so a second call finds nothing to
// free. Emitters and emitter types that hold a pointer into the particle type table must be given
// a new one before they spawn again.
void KX_FreeParticles(void) {
  if (KX_Globals.ParticlePool) KX_free(KX_Globals.ParticlePool);
  if (KX_Globals.ParticleTypes) KX_free(KX_Globals.ParticleTypes);
  if (gParticleInUse) KX_free(gParticleInUse);
  KX_Globals.ParticlePool = nullptr;
  KX_Globals.ParticleTypes = nullptr;
  KX_Globals.ParticleCapacity = 0;
  KX_Globals.FreeParticleHead = KX_Globals.ActiveParticleHead = -1;
  gParticleInUse = nullptr;
  gParticleTypeCount = 0;
}

void KX_CreateParticle(KX_ParticleType* type, float x, float y, float z, float vx, float vy, float vz) {
  KX_Particle* pool = KX_Globals.ParticlePool;
  if (!type) return;
  // A negative index means no record could be taken, and the particle is silently dropped.
  const int32_t i = kxpart::Take(pool, gParticleInUse, KX_Globals.FreeParticleHead);
  if (i < 0) return;
  KX_Particle& p = pool[i];
  // This overwrites the whole record, list links included. The slot must therefore leave the free
  // list before the copy and join the active list after it.
  p = *type;
  kxpart::LinkActive(pool, i, KX_Globals.ActiveParticleHead);
  p.Position[0] = x, p.Position[1] = y, p.Position[2] = z;
  p.Velocity[0] = vx, p.Velocity[1] = vy, p.Velocity[2] = vz;
  // StartAlpha holds the setter's signed value as unsigned bits; the cast brings it back, so -1 is
  // stored as 65535 and becomes -1 again.
  p.Alpha = int16_t(p.StartAlpha);
  p.Scale = p.StartScale;
  p.TimeLeft = float(p.LifeTime);
  if (p.Flags & KX_PARTICLE_ANIMATION) {
    p.CurrentFrame = p.FirstFrame;
    p.AnimTimer = 0.0f;
  }
}

void KX_RemoveParticle(uint16_t index) {
  kxpart::Release(KX_Globals.ParticlePool, gParticleInUse, KX_Globals.ParticleCapacity, index,
                  KX_Globals.FreeParticleHead, KX_Globals.ActiveParticleHead);
}

void KX_UpdateParticles(float elapsed) {
  // Particles that end during the walk are released through KX_RemoveParticle, which keeps the
  // marks and both lists in step.
  kxpart::UpdateAll(KX_Globals.ParticlePool, KX_Globals.ActiveParticleHead, elapsed,
                    [](int32_t i) { KX_RemoveParticle(uint16_t(i)); });
}

// --- Emitters ---

void KX_AllocEmitters(int32_t capacity, int32_t types) {
  KX_FreeEmitters();
  KX_Emitter* pool;
  uint8_t* inUse;
  KX_EmitterType* table;
  if (!MakePool(capacity, types, pool, inUse, table)) return;
  KX_Globals.EmitterPool = pool;
  KX_Globals.EmitterCapacity = capacity;
  KX_Globals.EmittersInUse = 0;
  KX_Globals.EmitterTypes = table;
  KX_Globals.FreeEmitterHead = capacity ? 0 : -1;
  KX_Globals.ActiveEmitterHead = -1;
  gEmitterInUse = inUse;
  gEmitterTypeCount = types;
}

// Afterwards KX_IsEmitterActive gives 0 for every index, and KX_CreateEmitter refuses every type
// until a new allocation.
void KX_FreeEmitters(void) {
  if (KX_Globals.EmitterPool) KX_free(KX_Globals.EmitterPool);
  if (KX_Globals.EmitterTypes) KX_free(KX_Globals.EmitterTypes);
  if (gEmitterInUse) KX_free(gEmitterInUse);
  KX_Globals.EmitterPool = nullptr;
  KX_Globals.EmitterTypes = nullptr;
  KX_Globals.EmitterCapacity = 0;
  KX_Globals.EmittersInUse = 0;
  KX_Globals.FreeEmitterHead = KX_Globals.ActiveEmitterHead = -1;
  gEmitterInUse = nullptr;
  gEmitterTypeCount = 0;
}

void KX_CreateEmitter(int32_t type, float x, float y, float z, float vx, float vy, float vz) {
  // Before a successful KX_AllocEmitters the count is 0, so this also turns away calls made while
  // there is no type table.
  if (type < 0 || type >= gEmitterTypeCount) return;
  KX_Emitter* pool = KX_Globals.EmitterPool;
  const int32_t i = kxpart::Take(pool, gEmitterInUse, KX_Globals.FreeEmitterHead);
  if (i < 0) return;
  KX_Emitter& e = pool[i];
  // The emitter works on its own copy: later calls to the type setters do not reach emitters
  // already running.
  e = EType(type);
  kxpart::LinkActive(pool, i, KX_Globals.ActiveEmitterHead);
  // The three positions start equal, so an emitter with neither movement nor rotation spawns at
  // the point given here.
  const float at[3] = {x, y, z};
  std::memcpy(e.Position, at, sizeof at);
  std::memcpy(e.SpawnPosition, at, sizeof at);
  std::memcpy(e.PreviousSpawnPosition, at, sizeof at);
  e.Velocity[0] = vx, e.Velocity[1] = vy, e.Velocity[2] = vz;
  e.LifeLeft = float(e.TimeLimit);
  e.BouncesLeft = e.BounceCount;
  // The first spawn comes after a full Delay has passed, not at creation.
  e.SpawnTimer = 0.0f;
  ++KX_Globals.EmittersInUse;
}

void KX_RemoveEmitter(uint16_t index) {
  // The count drops only when Release reports success, so an index that is not active cannot lower
  // it.
  if (kxpart::Release(KX_Globals.EmitterPool, gEmitterInUse, KX_Globals.EmitterCapacity, index,
                      KX_Globals.FreeEmitterHead, KX_Globals.ActiveEmitterHead))
    --KX_Globals.EmittersInUse;
}

int32_t KX_IsEmitterActive(int32_t index) {
  return gEmitterInUse && index >= 0 && index < KX_Globals.EmitterCapacity && gEmitterInUse[index] ? 1 : 0;
}

void KX_UpdateEmitters(float elapsed) {
  KX_Emitter* pool = KX_Globals.EmitterPool;
  if (!pool) return;
  for (int32_t i = KX_Globals.ActiveEmitterHead; i >= 0;) {
    KX_Emitter& em = pool[i];
    // Read before any removal, which moves this record to the free list and changes its links.
    const int32_t next = em.Next;
    // Gravity acts before movement, so the new speed already counts in this step: with elapsed 2,
    // gravity 3 and no speed, the speed becomes 6 and the emitter moves 12.
    if (em.Flags & KX_EMITTER_GRAVITY) em.Velocity[1] += elapsed * em.Gravity;
    if (em.Flags & KX_EMITTER_MOVEMENT) {
      std::memcpy(em.PreviousSpawnPosition, em.SpawnPosition, sizeof em.SpawnPosition);
      for (int c = 0; c < 3; ++c) em.Position[c] += elapsed * em.Velocity[c];
      std::memcpy(em.SpawnPosition, em.Position, sizeof em.Position);
    }
    // The pointer is tested too, because KX_SetEmitterCollisionAction can set the collision bit
    // without a procedure.
    if ((em.Flags & KX_EMITTER_COLLISION) && em.CollisionProcedure) {
      em.CollisionProcedure(&em);
      // The procedure may have removed this emitter; its record is then no longer active and must
      // not be stepped or spawn.
      if (!gEmitterInUse[i]) {
        i = next;
        continue;
      }
    }
    bool remove = false;
    // Time left over is carried to later updates: with a Delay of 1 and a timer of 2.5, two
    // batches spawn and 0.5 remains.
    em.SpawnTimer += elapsed;
    while (em.Delay <= em.SpawnTimer) {
      if (em.Flags & KX_EMITTER_ROTATION) {
        // The product goes to a temporary because BaseRotation is both a source and the target.
        // The turn is applied once per spawn, not per update, so a shorter Delay turns the emitter
        // faster.
        KX_Matrix turned;
        KXVIRT_MatrixMultiply(em.BaseRotation, em.AngularRotation, turned);
        std::memcpy(em.BaseRotation, turned, sizeof turned);
        const float* m = em.BaseRotation;
        const float* d = em.RotationDistance;
        // RotationDistance is multiplied as a row vector, with elements 12 to 14 as the
        // translation. If the first row is 0, 1, 0 and the translation is zero, a distance of 5,
        // 0, 0 spawns 5 above Position on the second axis.
        for (int c = 0; c < 3; ++c) em.SpawnPosition[c] = em.Position[c] + d[0] * m[c] + d[1] * m[4 + c] + d[2] * m[8 + c] + m[12 + c];
      }
      // Kept to detect a subtraction that changes nothing. Near 100,000,000 neighbouring floats
      // lie 8 apart, so taking off 1 has no effect. A Delay of 0, as in the zeroed table, also
      // ends here after one batch per update.
      const float before = em.SpawnTimer;
      em.SpawnTimer -= em.Delay;
      for (int32_t n = 0; n < em.ParticlesPerSpawn; ++n) {
        // Particles start at rest unless random velocity is on; the emitter's own velocity is not
        // handed down.
        float pos[3], vel[3] = {0, 0, 0};
        std::memcpy(pos, em.SpawnPosition, sizeof pos);
        if (em.Flags & KX_EMITTER_RANDOM_DISTANCE)
          for (float& v : pos) v += Spread(em.RandomDistance);
        if (em.Flags & KX_EMITTER_RANDOM_VELOCITY)
          for (float& v : vel) v = Spread(em.RandomVelocity);
        // A null particle type or a full pool creates nothing, yet the timer has already been
        // lowered, so the missed particles are not made up later.
        KX_CreateParticle(em.ParticleType, pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]);
      }
      if (em.Flags & KX_EMITTER_ONE_SHOT) remove = true;
      // A timer too large for the delay to lower it would spawn for ever.
      if (em.SpawnTimer == before) break;
    }
    // Removal waits until the spawn loop is over, since the loop still reads the record.
    if (remove) {
      KX_RemoveEmitter(uint16_t(i));
    } else if ((em.Flags & KX_EMITTER_TIME_LIMIT) && !(em.Flags & KX_EMITTER_ONE_SHOT)) {
      // A one-shot emitter ends by its spawn, whatever time limit it also has.
      em.LifeLeft -= elapsed;
      // The time limit is checked after spawning, so an emitter can still spawn in its last
      // update.
      if (em.LifeLeft <= 0.0f) KX_RemoveEmitter(uint16_t(i));
    }
    i = next;
  }
}

// --- Particle type setters ---

void KX_InitializeParticleType(int32_t type) {
  // The setters below only add flag bits, so this call belongs before them; after them it would
  // switch their features off.
  PType(type).Flags = 0;
  // Particles copy StartScale into Scale even without the scale flag, so a type left at 0 would
  // start with a scale of 0.
  PType(type).StartScale = 1.0f;
}
void KX_SetParticleMovement(int32_t type, int32_t on) {
  if (on) PType(type).Flags |= KX_PARTICLE_MOVEMENT;
}
void KX_SetParticleGravity(int32_t type, float gravity) {
  PType(type).Gravity = gravity;
  PType(type).Flags |= KX_PARTICLE_GRAVITY;
}
void KX_SetParticleDrag(int32_t type, float drag) {
  PType(type).Drag = drag;
  PType(type).Flags |= KX_PARTICLE_DRAG;
}
void KX_SetParticleAlpha(int32_t type, int16_t start, int16_t change) {
  PType(type).StartAlpha = uint16_t(start);
  PType(type).AlphaChange = change;
  PType(type).Flags |= KX_PARTICLE_ALPHA;
}
void KX_SetParticleColorCycle(int32_t type, int32_t count) {
  PType(type).ColorCount = count;
  PType(type).Flags |= KX_PARTICLE_COLOR_CYCLE;
}
void KX_SetParticleColor(int32_t type, int32_t index, uint8_t red, uint8_t green, uint8_t blue, float time) {
  // A type holds eight colour keys, 0 to 7; other indices are ignored.
  if (index < 0 || index > 7) return;
  KX_ParticleType& p = PType(type);
  p.KeyRed[index] = red;
  p.KeyGreen[index] = green;
  p.KeyBlue[index] = blue;
  p.KeyTime[index] = time;
}
void KX_SetParticleTimeLimit(int32_t type, int32_t time) {
  // Times below 2 set the single flag and leave LifeTime as it was; a time of 2 or more is stored
  // and sets the time limit flag.
  if (time < 2) {
    PType(type).Flags |= KX_PARTICLE_SINGLE;
  } else {
    PType(type).LifeTime = int16_t(time);
    PType(type).Flags |= KX_PARTICLE_TIME_LIMIT;
  }
}
void KX_SetParticleAnimation(int32_t type, uint16_t first, uint16_t last, int16_t interval, uint8_t loop) {
  KX_ParticleType& p = PType(type);
  p.FirstFrame = first;
  p.LastFrame = last;
  p.FrameInterval = float(interval);
  p.Flags |= KX_PARTICLE_ANIMATION;
  if (loop) p.Flags |= KX_PARTICLE_LOOP;
}
void KX_SetParticleScale(int32_t type, float start, float change) {
  PType(type).StartScale = start;
  PType(type).ScaleChange = change;
  PType(type).Flags |= KX_PARTICLE_SCALE;
}
void KX_SetParticleEntity(int32_t type, KX_Entity* entity) { PType(type).Entity = entity; }
void KX_SetParticleCollisionProc(int32_t type, KX_ParticleProc procedure) {
  PType(type).Procedure = procedure;
  PType(type).Flags |= KX_PARTICLE_PROCEDURE;
}
void KX_SetParticleDrawProc(int32_t type, KX_ParticleProc procedure) { PType(type).DrawProcedure = procedure; }

// --- Emitter type setters ---

void KX_InitializeEmitterType(int32_t type) {
  KX_EmitterType& e = EType(type);
  e.Flags = 0;
  e.ParticlesPerSpawn = 1;
  // Replaces the zeroed table's 0, so spawning has a real interval even if KX_SetEmitterDelay is
  // not called.
  e.Delay = 1.0f;
  e.SpawnTimer = 0.0f;
}
void KX_SetEmitterMovement(int32_t type, int32_t on) {
  if (on) EType(type).Flags |= KX_EMITTER_MOVEMENT;
}
void KX_SetEmitterGravity(int32_t type, float gravity) {
  EType(type).Gravity = gravity;
  EType(type).Flags |= KX_EMITTER_GRAVITY;
}
void KX_SetEmitterCollisionProc(int32_t type, KX_EmitterProc procedure) {
  EType(type).CollisionProcedure = procedure ? procedure : NoProcedure;
  EType(type).Flags |= KX_EMITTER_COLLISION;
}
void KX_SetEmitterSpawnProc(int32_t type, KX_EmitterProc procedure) { EType(type).SpawnProcedure = procedure; }
// The bits go into the same Flags word as the engine's own, so a value that overlaps a named flag
// also turns on that behaviour.
void KX_SetEmitterCollisionAction(int32_t type, uint32_t bits) { EType(type).Flags |= bits; }
void KX_SetEmitterRandomDistance(int32_t type, int32_t distance) {
  // Spread divides by 127, so the factor of 128 gives roughly the host's units: a distance of 3 is
  // stored as 384 and shifts each axis by about -3.02 to 3.02. Multiplying as unsigned makes a
  // huge value wrap instead of overflowing a signed integer.
  EType(type).RandomDistance = int32_t(uint32_t(distance) * 128u);
  EType(type).Flags |= KX_EMITTER_RANDOM_DISTANCE;
}
void KX_SetEmitterRandomVelocity(int32_t type, int32_t velocity) {
  EType(type).RandomVelocity = int32_t(uint32_t(velocity) * 128u);
  EType(type).Flags |= KX_EMITTER_RANDOM_VELOCITY;
}
void KX_SetEmitterTimeLimit(int32_t type, int32_t time) {
  if (time < 2) {
    EType(type).Flags |= KX_EMITTER_ONE_SHOT;
  } else {
    EType(type).TimeLimit = int16_t(time);
    EType(type).Flags |= KX_EMITTER_TIME_LIMIT;
  }
}
void KX_SetEmitterBounceParameters(int32_t type, const float* factors, uint16_t count) {
  // factors must point to three floats.
  std::memcpy(EType(type).Bounce, factors, sizeof EType(type).Bounce);
  EType(type).BounceCount = count;
  EType(type).Flags |= KX_EMITTER_BOUNCE;
}
// The lower bound of 1 matters to the spawn loop, which relies on each subtraction lowering the
// timer.
void KX_SetEmitterDelay(int32_t type, int16_t delay) { EType(type).Delay = delay < 1 ? 1.0f : float(delay); }
void KX_SetEmitterNumParticles(int32_t type, uint16_t count) { EType(type).ParticlesPerSpawn = int16_t(count); }
void KX_SetEmitterParticleType(int32_t type, int32_t particleType) {
  // Stores a pointer, not a copy: later changes to the particle type show in new particles, and
  // the particle table must outlive its use by emitters.
  EType(type).ParticleType = &PType(particleType);
}
// base and angular must each supply a whole KX_Matrix and distance three floats. Running emitters
// turn their own copy of the base, so new emitters start from the orientation given here.
void KX_SetEmitterRotation(int32_t type, const float* base, const float* angular, const float* distance) {
  KX_EmitterType& e = EType(type);
  std::memcpy(e.BaseRotation, base, sizeof e.BaseRotation);
  std::memcpy(e.AngularRotation, angular, sizeof e.AngularRotation);
  std::memcpy(e.RotationDistance, distance, sizeof e.RotationDistance);
  e.Flags |= KX_EMITTER_ROTATION;
}
