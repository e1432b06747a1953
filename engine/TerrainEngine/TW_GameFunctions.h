// The game-function registry: object classes by name with the init functions
// that give object types their behaviour.
#pragma once

#include "KX_Export.h"

// Registers the engine's own object classes (once, at start-up).
KX_API void TW_RegisterBuiltinClasses(void);
// Runs every registered init function over the object types it names.
KX_API void TW_InitializeGameFunctions(void);
