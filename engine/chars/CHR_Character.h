// Character types and character entities.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CHR_CharacterType;

struct KX_CharacterGlobalsRecord {
  int32_t BlendingOn;   // 1 after the type table is allocated
  int32_t BlendFrames;  // 5 after the type table is allocated
};

KX_API CHR_CharacterType* CharacterTypes;
KX_API int32_t MaxCharacterTypes;
KX_API int32_t NumCharacterTypes;
KX_API KX_CharacterGlobalsRecord KX_CharacterGlobals;

KX_API KX_CharacterGlobalsRecord* KX_GetCharacterGlobals(void);
KX_API CHR_CharacterType** KX_GetCharacterTypes(void);
