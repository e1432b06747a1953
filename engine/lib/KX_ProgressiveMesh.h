// Progressive meshes and level of detail.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;

// Takes the engine's level of detail for the entity and rebuilds its index
// buffer set for that level.
KX_API void KX_CreateProgressiveMesh(KX_Entity* entity, int32_t set);
