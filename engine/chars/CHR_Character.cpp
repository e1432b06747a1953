#include "CHR_Character.h"

CHR_CharacterType* CharacterTypes;
int32_t MaxCharacterTypes;
int32_t NumCharacterTypes;
KX_CharacterGlobalsRecord KX_CharacterGlobals;

KX_CharacterGlobalsRecord* KX_GetCharacterGlobals(void) { return &KX_CharacterGlobals; }
CHR_CharacterType** KX_GetCharacterTypes(void) { return &CharacterTypes; }
