// Least stand-in for what the world asks of the characters, until character
// types load: the type table is only counted and emptied again (no type can
// be loaded, so no record is needed), the particle and emitter pools hold
// nothing, no character entity can be created, and the entity calls have
// nothing to act on.
#include "CHR_Character.h"

void CHR_AllocateCharacterTypes(int32_t maxCount) {
  CharacterTypes = nullptr;
  MaxCharacterTypes = maxCount > 0 ? maxCount : 0;
  NumCharacterTypes = 0;
  KX_CharacterGlobals.BlendingOn = 1;
  KX_CharacterGlobals.BlendFrames = 5;
}

void CHR_FreeCharacterTypes(void) {
  CharacterTypes = nullptr;
  MaxCharacterTypes = 0;
  NumCharacterTypes = 0;
}

// No particle file can be read yet, so nothing could ever take a particle
// or an emitter from the pools.
void CHR_AllocParticles(int32_t) {}
void CHR_FreeParticles(void) {}
void CHR_AllocEmitters(int32_t) {}
void CHR_FreeEmitters(void) {}

// No type is ever loaded yet: every name is unknown.
CHR_CharacterEntity* CHR_CreateCharacterEntity(char*) { return nullptr; }

// Without entities these have nothing to act on.
void CHR_FreeCharacterEntity(CHR_CharacterEntity*) {}
void CHR_PositionEntity(CHR_CharacterEntity*, float, float, float) {}
void CHR_MoveEntity(CHR_CharacterEntity*, float, float, float) {}
void CHR_RotateEntity(CHR_CharacterEntity*, float, float, float) {}
void CHR_RotateEntityAbs(CHR_CharacterEntity*, float, float, float) {}
void CHR_ScaleEntityAbs(CHR_CharacterEntity*, float, float, float) {}
void CHR_InitiateMotion(CHR_CharacterEntity*, int32_t) {}
void CHR_AnimateCharacter(CHR_CharacterEntity*, float) {}
