// Least stand-in for the game-function registry and the physics modes, until
// entity update and the built-in classes come: no class is registered, no
// init function runs, and placing an instance applies no physics mode.
#include "OM_ObjectManager.h"
#include "TW_GameFunctions.h"

void TW_RegisterBuiltinClasses(void) {}

void TW_InitializeGameFunctions(void) {}

void OM_ApplyPhysics(OM_Entity*) {}
