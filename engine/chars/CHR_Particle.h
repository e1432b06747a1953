// Character particle systems: the records, pools and the particle-file
// reader are still to come; until then a layer never gets a particle system
// and the pools hold nothing.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CHR_ParticleSystem;

// Reads a particle file into a new particle system of the layer.
KX_API void CHR_ReadParticleTypes(int32_t type, int32_t layer, const char* fileName);
// Frees the system and what it owns; nothing for null.
KX_API void CHR_FreeParticleSystem(CHR_ParticleSystem* system);
// The engine-wide pools of particles and emitters.
KX_API void CHR_AllocParticles(int32_t capacity);
KX_API void CHR_FreeParticles(void);
KX_API void CHR_AllocEmitters(int32_t capacity);
KX_API void CHR_FreeEmitters(void);
