// Character particle systems: the particle and emitter records (a particle or
// emitter starts as a copy of its type, so each record is both), the
// engine-wide pools they live in, a layer's particle system with its material,
// model and entity slots, and the particle-file reader that fills one.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Math.h"

struct KX_Entity;
struct KX_Object;
struct CHR_CharacterEntity;

inline constexpr int32_t CHR_PARTICLE_SLOTS = 100;  // material, model and entity slots of a system
inline constexpr int32_t CHR_MAX_PARTICLE_TYPES = 100;
inline constexpr int32_t CHR_MAX_EMITTER_TYPES = 100;
inline constexpr int32_t CHR_COLOR_KEYS = 8;

// Particle type Flags.
enum : uint32_t {
  CHR_PARTICLE_MOVEMENT = 0x1,
  CHR_PARTICLE_GRAVITY = 0x2,
  CHR_PARTICLE_ALPHA = 0x4,         // alpha changes; dies below 1
  CHR_PARTICLE_SINGLE = 0x8,        // removed after its first drawing
  CHR_PARTICLE_TIME_LIMIT = 0x10,
  CHR_PARTICLE_ANIMATION = 0x20,
  CHR_PARTICLE_LOOP = 0x40,
  CHR_PARTICLE_SCALE = 0x80,        // scale changes; dies at 0 or below
  CHR_PARTICLE_DRAG = 0x100,
  CHR_PARTICLE_PROCEDURE = 0x200,
  CHR_PARTICLE_COLOR_CYCLE = 0x400,
};

// Emitter type Flags.
enum : uint32_t {
  CHR_EMITTER_MOVEMENT = 0x1,
  CHR_EMITTER_ROTATION = 0x2,
  CHR_EMITTER_GRAVITY = 0x4,
  CHR_EMITTER_PROCEDURE = 0x8,
  CHR_EMITTER_RANDOM_DISTANCE = 0x80,
  CHR_EMITTER_RANDOM_VELOCITY = 0x100,
  CHR_EMITTER_ONE_SHOT = 0x200,     // removed after its first spawn
  CHR_EMITTER_TIME_LIMIT = 0x400,
  CHR_EMITTER_BOUNCE = 0x800,       // stored only
  CHR_EMITTER_SPRAY = 0x1000,
};

struct CHR_Particle;
struct CHR_Emitter;
typedef void (*CHR_ParticleProc)(CHR_Particle* particle);
typedef void (*CHR_EmitterProc)(CHR_Emitter* emitter);

struct CHR_Particle {
  uint16_t PoolIndex;
  uint32_t Flags;
  float Position[3];
  float Velocity[3];         // units per frame
  float Gravity;
  float Drag;
  uint16_t StartAlpha;
  int16_t Alpha;
  int16_t AlphaChange;       // per frame
  float TimeLeft;            // frames
  int16_t LifeTime;          // frames
  uint16_t FirstFrame, LastFrame, CurrentFrame;  // model slots
  float AnimTimer;
  float FrameInterval;       // frames per animation step; 0 never steps
  float StartScale;
  float Scale;
  float ScaleChange;         // per frame
  CHR_ParticleProc Procedure;
  CHR_ParticleProc DrawProcedure;  // null: stepped but not drawn
  KX_Entity* Entity;         // shared by every particle of the type; not owned
  int32_t Previous, Next;    // pool indices, -1 ends a list
  KX_Object** Models;        // the model slots of the system that made it
  uint8_t KeyRed[CHR_COLOR_KEYS];
  uint8_t KeyGreen[CHR_COLOR_KEYS];
  uint8_t KeyBlue[CHR_COLOR_KEYS];
  float KeyTime[CHR_COLOR_KEYS];  // frames of time left, decreasing
  int32_t ColorCount;
};
typedef CHR_Particle CHR_ParticleType;

struct CHR_Emitter {
  uint16_t PoolIndex;
  uint32_t Flags;
  float Position[3];
  float SpawnPosition[3];          // where particles start
  float PreviousSpawnPosition[3];
  float Velocity[3];
  float SprayAngles[3];            // degrees
  float SpraySpread;
  float SpraySpeed;
  KX_Matrix Orientation;
  int32_t RandomVelocity;
  float Gravity;
  float Bounce[3];
  KX_Matrix BaseRotation;
  KX_Matrix AngularRotation;
  float RotationDistance[3];
  int32_t RandomDistance;
  int16_t ParticlesPerSpawn;
  float SpawnTimer;
  float Delay;                     // frames between spawns, at least 1
  float LifeLeft;
  int16_t TimeLimit;               // frames
  uint16_t BouncesLeft;
  uint16_t BounceCount;
  CHR_EmitterProc Procedure;
  CHR_ParticleType* ParticleType;  // in the same system; null spawns nothing
  int32_t Previous, Next;
  KX_Object** Models;
  CHR_CharacterEntity* Character;  // whose bone it follows, or null
  int32_t Bone;                    // segment of the first layer's skeleton; -1 = none
};
typedef CHR_Emitter CHR_EmitterType;

struct CHR_ParticleSystem {
  int32_t Materials[CHR_PARTICLE_SLOTS];     // material table indices
  KX_Object* Models[CHR_PARTICLE_SLOTS];     // owned
  KX_Entity* Entities[CHR_PARTICLE_SLOTS];   // owned
  CHR_EmitterType* EmitterTypes;             // owned, NumEmitterTypes
  CHR_ParticleType* ParticleTypes;           // owned, NumParticleTypes
  int32_t NumEmitterTypes;
  int32_t NumParticleTypes;
};

// The engine-wide pools and the active system's tables.
struct CHR_ParticleGlobals {
  CHR_Particle* Particles;
  int32_t ParticleCapacity;
  int32_t FreeParticleHead;
  int32_t ActiveParticleHead;
  CHR_Emitter* Emitters;
  int32_t EmitterCapacity;
  int32_t FreeEmitterHead;
  int32_t ActiveEmitterHead;
  CHR_ParticleSystem* Active;
  // One mark per pool record: 1 while it is on the active list. Kept beside
  // the records so that their layout stays as readers of them expect.
  uint8_t* ParticleInUse;
  uint8_t* EmitterInUse;
};
KX_API CHR_ParticleGlobals CHR_Particles;

// --- Systems ---

// A new system with both type arrays zeroed; null for a count outside 0 to
// 100 or when memory is short.
KX_API CHR_ParticleSystem* CHR_AllocParticleSystem(int32_t emitterTypes, int32_t particleTypes);
// Frees the system and what it owns; nothing for null.
KX_API void CHR_FreeParticleSystem(CHR_ParticleSystem* system);
// Makes the system the one creation and the reader use; null is fatal.
KX_API void CHR_SetActiveParticleSystem(CHR_ParticleSystem* system);
// Reads a particle file of the current library into a new particle system of
// the type's layer; nothing when the file cannot be opened.
KX_API void CHR_ReadParticleTypes(int32_t type, int32_t layer, const char* fileName);

// --- Pools (fixed arrays linked by index; creating never allocates) ---

KX_API void CHR_AllocParticles(int32_t capacity);
KX_API void CHR_FreeParticles(void);
// A particle of the type at the position with the velocity; nothing when the
// pool is full.
KX_API void CHR_CreateParticle(CHR_ParticleType* type, float x, float y, float z, float vx, float vy, float vz);
// Returns an active particle to the free list; anything else is ignored.
KX_API void CHR_RemoveParticle(uint16_t index);
// Steps, draws and retires every active particle (inside a frame: the draw
// procedures draw as they go).
KX_API void CHR_UpdateParticles(float elapsed);
// Default draw procedure: the particle's entity (its frame's model when
// animated) transformed and drawn.
KX_API void CHR_DrawParticle(CHR_Particle* particle);

KX_API void CHR_AllocEmitters(int32_t capacity);
KX_API void CHR_FreeEmitters(void);
// An emitter of the active system's type; its pool index, or -1 when the
// pool is full or the type is not one of the system's.
KX_API int32_t CHR_CreateEmitter(int32_t type, const float* position, const float* velocity,
                                 const float* orientation);
KX_API void CHR_RemoveEmitter(uint16_t index);
KX_API void CHR_UpdateEmitters(float elapsed);
// Puts the emitter on its character's bone: the bone's origin carried by the
// bone's world matrix, the first layer entity's rotation and its position.
KX_API void CHR_FollowBone(CHR_Emitter* emitter);
