// Engine particles and emitters for the host: pools of particles and
// emitters with their type tables (the state words in KX_Globals), the type
// setters, and the per-frame updates. The records keep their field order:
// the host reads emitter records directly.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Math.h"

struct KX_Entity;

// Particle type Flags.
enum : uint32_t {
  KX_PARTICLE_MOVEMENT = 0x1,
  KX_PARTICLE_GRAVITY = 0x2,
  KX_PARTICLE_ALPHA = 0x4,
  KX_PARTICLE_SINGLE = 0x8,
  KX_PARTICLE_TIME_LIMIT = 0x10,
  KX_PARTICLE_ANIMATION = 0x20,
  KX_PARTICLE_LOOP = 0x40,
  KX_PARTICLE_SCALE = 0x80,
  KX_PARTICLE_DRAG = 0x100,
  KX_PARTICLE_PROCEDURE = 0x200,
  KX_PARTICLE_COLOR_CYCLE = 0x400,
};

// Emitter type Flags (the host may add bits with KX_SetEmitterCollisionAction).
enum : uint32_t {
  KX_EMITTER_MOVEMENT = 0x1,
  KX_EMITTER_ROTATION = 0x2,
  KX_EMITTER_GRAVITY = 0x4,
  KX_EMITTER_COLLISION = 0x8,
  KX_EMITTER_RANDOM_DISTANCE = 0x80,
  KX_EMITTER_RANDOM_VELOCITY = 0x100,
  KX_EMITTER_ONE_SHOT = 0x200,
  KX_EMITTER_TIME_LIMIT = 0x400,
  KX_EMITTER_BOUNCE = 0x800,
};

struct KX_Particle;
struct KX_Emitter;
typedef void (*KX_ParticleProc)(KX_Particle* particle);
typedef void (*KX_EmitterProc)(KX_Emitter* emitter);

struct KX_Particle {
  uint16_t PoolIndex;
  uint32_t Flags;
  float Position[3];
  float Velocity[3];
  float Gravity;
  float Drag;
  uint16_t StartAlpha;
  int16_t Alpha;
  int16_t AlphaChange;
  float TimeLeft;
  int16_t LifeTime;
  uint16_t FirstFrame, LastFrame, CurrentFrame;
  float AnimTimer;
  float FrameInterval;
  float StartScale;
  float Scale;
  float ScaleChange;
  KX_ParticleProc Procedure;
  KX_ParticleProc DrawProcedure;  // null: stepped but not drawn
  KX_Entity* Entity;              // shared by the type's particles; not owned
  int32_t Previous, Next;
  uint8_t KeyRed[8];
  uint8_t KeyGreen[8];
  uint8_t KeyBlue[8];
  float KeyTime[8];
  int32_t ColorCount;
};
struct KX_ParticleType : KX_Particle {};

struct KX_Emitter {
  uint16_t PoolIndex;
  uint32_t Flags;
  float Position[3];
  float SpawnPosition[3];
  float PreviousSpawnPosition[3];
  float Velocity[3];
  int32_t RandomVelocity;   // the host's value x 128
  float Gravity;
  float Bounce[3];          // stored only
  KX_Matrix BaseRotation;
  KX_Matrix AngularRotation;
  float RotationDistance[3];
  int32_t RandomDistance;   // the host's value x 128
  int16_t ParticlesPerSpawn;
  float SpawnTimer;
  float Delay;
  float LifeLeft;
  int16_t TimeLimit;
  uint16_t BouncesLeft;     // stored only
  uint16_t BounceCount;     // stored only
  KX_EmitterProc SpawnProcedure;      // stored, never called
  KX_EmitterProc CollisionProcedure;  // called every update with flag 0x8
  KX_ParticleType* ParticleType;
  int32_t Previous, Next;
};
struct KX_EmitterType : KX_Emitter {};

// --- Pools ---

KX_API void KX_AllocParticles(int32_t capacity, int32_t types);
KX_API void KX_FreeParticles(void);
KX_API void KX_CreateParticle(KX_ParticleType* type, float x, float y, float z, float vx, float vy, float vz);
// Returns an active particle to the free list; anything else is ignored.
KX_API void KX_RemoveParticle(uint16_t index);
KX_API void KX_UpdateParticles(float elapsed);
KX_API void KX_AllocEmitters(int32_t capacity, int32_t types);
KX_API void KX_FreeEmitters(void);
// Takes the emitter at the free head; nothing when the pool is full or the
// type index is not in the table.
KX_API void KX_CreateEmitter(int32_t type, float x, float y, float z, float vx, float vy, float vz);
KX_API void KX_RemoveEmitter(uint16_t index);
KX_API void KX_UpdateEmitters(float elapsed);
// 1 while the pool's emitter at index is in use (0 past the pool): a handle
// kept by the host can tell that its emitter ended.
KX_API int32_t KX_IsEmitterActive(int32_t index);

// --- Particle type setters (indices unchecked, as the engine's other setters) ---

KX_API void KX_InitializeParticleType(int32_t type);
KX_API void KX_SetParticleMovement(int32_t type, int32_t on);
KX_API void KX_SetParticleGravity(int32_t type, float gravity);
KX_API void KX_SetParticleDrag(int32_t type, float drag);
KX_API void KX_SetParticleAlpha(int32_t type, int16_t start, int16_t change);
KX_API void KX_SetParticleColorCycle(int32_t type, int32_t count);
KX_API void KX_SetParticleColor(int32_t type, int32_t index, uint8_t red, uint8_t green, uint8_t blue, float time);
KX_API void KX_SetParticleTimeLimit(int32_t type, int32_t time);
KX_API void KX_SetParticleAnimation(int32_t type, uint16_t first, uint16_t last, int16_t interval, uint8_t loop);
KX_API void KX_SetParticleScale(int32_t type, float start, float change);
KX_API void KX_SetParticleEntity(int32_t type, KX_Entity* entity);
KX_API void KX_SetParticleCollisionProc(int32_t type, KX_ParticleProc procedure);
KX_API void KX_SetParticleDrawProc(int32_t type, KX_ParticleProc procedure);

// --- Emitter type setters ---

KX_API void KX_InitializeEmitterType(int32_t type);
KX_API void KX_SetEmitterMovement(int32_t type, int32_t on);
KX_API void KX_SetEmitterGravity(int32_t type, float gravity);
KX_API void KX_SetEmitterCollisionProc(int32_t type, KX_EmitterProc procedure);
KX_API void KX_SetEmitterSpawnProc(int32_t type, KX_EmitterProc procedure);
KX_API void KX_SetEmitterCollisionAction(int32_t type, uint32_t bits);
KX_API void KX_SetEmitterRandomDistance(int32_t type, int32_t distance);
KX_API void KX_SetEmitterRandomVelocity(int32_t type, int32_t velocity);
KX_API void KX_SetEmitterTimeLimit(int32_t type, int32_t time);
KX_API void KX_SetEmitterBounceParameters(int32_t type, const float* factors, uint16_t count);
KX_API void KX_SetEmitterDelay(int32_t type, int16_t delay);
KX_API void KX_SetEmitterNumParticles(int32_t type, uint16_t count);
KX_API void KX_SetEmitterParticleType(int32_t type, int32_t particleType);
KX_API void KX_SetEmitterRotation(int32_t type, const float* base, const float* angular, const float* distance);
