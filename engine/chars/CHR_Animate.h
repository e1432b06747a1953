// Character animation: motions found by name, started and advanced; each
// step fires the motion's events and poses every active layer by its
// animation type (lent key tracks, vertex morphs, a blended skeleton that
// skins the mesh, rigid meshes on a bone).
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CHR_CharacterEntity;

// The index of the layer's motion of that name, without regard to case;
// -1 for a null name, no motions or no match. Upper-cases the caller's text.
KX_API int32_t CHR_FindMotion(char* name, int32_t type, int32_t layer);
// Starts the motion; a negative index (or one past the table) is ignored.
KX_API void CHR_InitiateMotion(CHR_CharacterEntity* entity, int32_t motion);
// Advances the entity's motion by elapsed frames and poses it.
KX_API void CHR_AnimateCharacter(CHR_CharacterEntity* entity, float elapsed);
// Copies 16 floats into the bone's user matrix (first-layer ANB characters
// only; another bone number changes nothing).
KX_API void CHR_SetUserMatrix(CHR_CharacterEntity* entity, int32_t bone, const float* matrix);
KX_API void CHR_EnableUserMatrices(CHR_CharacterEntity* entity, uint8_t on);
