// Character particle systems: the records and the particle-file reader are
// still to come; until then a layer never gets a particle system.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CHR_ParticleSystem;

// Reads a particle file into a new particle system of the layer.
KX_API void CHR_ReadParticleTypes(int32_t type, int32_t layer, const char* fileName);
// Frees the system and what it owns; nothing for null.
KX_API void CHR_FreeParticleSystem(CHR_ParticleSystem* system);
