// Inside the game-function registry: its table, which the engine's state
// guard in the tests saves and puts back, since the registry never shrinks.
#pragma once

#include "TW_GameFunctions.h"

struct TW_GameFunction {
  char Name[TW_CLASS_NAME_SIZE];  // empty: matches no object type
  TW_InitProc Init;
};

struct TW_GameFunctionTable {
  TW_GameFunction Entries[TW_MAX_GAME_FUNCTIONS];
  int32_t Count;  // entries in use; only grows
};

// The one registry of the run.
TW_GameFunctionTable& TW_GameFunctions();

// The built-in classes' init functions, registered by TW_RegisterBuiltinClasses.
void TW_InitCounter(OM_Object* object);
void TW_InitPath(OM_Object* object);
void TW_InitTeleport(OM_Object* object);
void TW_InitJumpPad(OM_Object* object);
void TW_InitAmmo(OM_Object* object);
void TW_InitArmor(OM_Object* object);
void TW_InitAmbientSound(OM_Object* object);
void TW_InitCamera(OM_Object* object);
void TW_InitLevelChange(OM_Object* object);
