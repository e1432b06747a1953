// The game-function registry: object classes by name with the init functions
// that give object types their behaviour, the engine's own classes, and the
// player the game places.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "OM_Types.h"

inline constexpr int32_t TW_MAX_GAME_FUNCTIONS = 512;
inline constexpr int32_t TW_CLASS_NAME_SIZE = 32;  // 31 characters and a terminator
inline constexpr int32_t TW_AMMO_TYPES = 34;
inline constexpr int32_t TW_LEVEL_NAME_SIZE = 128;

// Fills an object type's callback slots and mask.
typedef void (*TW_InitProc)(OM_Object* object);

// The block a player instance carries: 2,377 words, zero when allocated.
struct TW_PlayerData {
  int32_t Free0[2];
  int32_t Armor;
  int32_t Free1[2340];
  int32_t Ammo[TW_AMMO_TYPES];  // indexed by ammunition type
};
static_assert(sizeof(TW_PlayerData) == 2377 * 4, "the game reads the block by word");

// Written by a level change the player touches; the engine does nothing else
// with them.
KX_API char NextLevelName[TW_LEVEL_NAME_SIZE];
KX_API int32_t ChangingLevel;
KX_API char* KX_GetNextLevelName(void);
KX_API int32_t* KX_GetChangingLevel(void);

// Appends an entry; a name is cut to 31 characters. Returns the characters
// stored with the terminator, or 0 (logged, nothing stored) when all 512
// entries are in use or name is null.
KX_API int32_t TW_RegisterObjectInit(const char* name, TW_InitProc init);
// Empties every entry in use; the number in use stays, so new entries go
// after the emptied ones.
KX_API void TW_ResetGameFunctions(void);
// For each object type of the world, every entry whose name equals the
// type's exactly calls its init function, in entry order.
KX_API void TW_InitializeGameFunctions(void);
// Registers the engine's own object classes (once, at start-up).
KX_API void TW_RegisterBuiltinClasses(void);
// An instance of the named object type at position with a player data
// block, slide response, solid, and the player's collision cylinder; null
// when no type has the name or the instance cannot be made.
KX_API OM_Entity* TW_CreateGamePlayer(const char* objectName, const float* position);
