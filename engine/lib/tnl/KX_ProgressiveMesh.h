// Progressive meshes and level of detail: the collapse order of every
// segment's vertices, and the level-of-detail switches and index buffers.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;
struct KX_Object;

// Orders every segment's vertices by successive edge collapses and stores
// each vertex's collapse target and rank (in the segment, or with the
// hardware pipeline on in its device-buffer record), replacing any earlier
// ones; the software form also stores the vertices in rank order.
KX_API void KX_CalculateProgressiveMapping(KX_Object* object);

// Takes the engine's level of detail for the entity and rebuilds its index
// buffer set for that level.
KX_API void KX_CreateProgressiveMesh(KX_Entity* entity, int32_t set);

// Chooses which of an entity's two level-of-detail sets is drawn.
KX_API void KX_ActivateProgressiveMeshSet(int32_t set);
// Switches progressive-mesh drawing on (1) or off (0).
KX_API void KX_EnableProgressiveMesh(int32_t flag);
