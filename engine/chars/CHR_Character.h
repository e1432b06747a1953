// Character types and character entities.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CHR_CharacterType;
struct KX_Entity;

struct KX_CharacterGlobalsRecord {
  int32_t BlendingOn;   // 1 after the type table is allocated
  int32_t BlendFrames;  // 5 after the type table is allocated
};

// An animated instance of a character type. Only the leading fields are
// declared so far; the rest follow them in this order when the characters
// are built.
struct CHR_CharacterEntity {
  CHR_CharacterType* Type;
  KX_Entity** LayerEntities;  // one engine entity per layer; the first one places the character
};

KX_API CHR_CharacterType* CharacterTypes;
KX_API int32_t MaxCharacterTypes;
KX_API int32_t NumCharacterTypes;
KX_API KX_CharacterGlobalsRecord KX_CharacterGlobals;

KX_API KX_CharacterGlobalsRecord* KX_GetCharacterGlobals(void);
KX_API CHR_CharacterType** KX_GetCharacterTypes(void);

// --- Type table and the particle and emitter pools ---

// Room for maxCount types; blending on, blend frames 5.
KX_API void CHR_AllocateCharacterTypes(int32_t maxCount);
// Frees every type and the table; both counts become 0.
KX_API void CHR_FreeCharacterTypes(void);
KX_API void CHR_AllocParticles(int32_t capacity);
KX_API void CHR_FreeParticles(void);
KX_API void CHR_AllocEmitters(int32_t capacity);
KX_API void CHR_FreeEmitters(void);

// --- Character entities ---

// A new entity of the type of that name (upper-cased in place), or null when
// no type has it.
KX_API CHR_CharacterEntity* CHR_CreateCharacterEntity(char* name);
// Frees the entity and what it owns; nothing for null.
KX_API void CHR_FreeCharacterEntity(CHR_CharacterEntity* entity);
KX_API void CHR_PositionEntity(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_MoveEntity(CHR_CharacterEntity* entity, float dx, float dy, float dz);
KX_API void CHR_RotateEntity(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_RotateEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_ScaleEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z);
// Starts a motion of the entity's type; a negative index is ignored.
KX_API void CHR_InitiateMotion(CHR_CharacterEntity* entity, int32_t motion);
// Advances the entity's motion by the elapsed frames and poses it.
KX_API void CHR_AnimateCharacter(CHR_CharacterEntity* entity, float frames);
