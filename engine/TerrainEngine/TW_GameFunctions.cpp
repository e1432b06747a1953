// The game-function registry: registering classes, emptying the registry
// and handing every object type to the init functions that name it.
#include <cstring>

#include "KX_LogInternal.h"
#include "TW_Engine.h"
#include "TW_GameFunctionsInternal.h"

TW_GameFunctionTable& TW_GameFunctions() {
  static TW_GameFunctionTable table;
  return table;
}

int32_t TW_RegisterObjectInit(const char* name, TW_InitProc init) {
  TW_GameFunctionTable& t = TW_GameFunctions();
  if (!name) return 0;
  // The game registers its classes again before every level load and never
  // resets: a full registry refuses rather than writing past its end.
  if (t.Count >= TW_MAX_GAME_FUNCTIONS) {
    KX_LOG("TW_RegisterObjectInit: all %d entries in use; %s is not registered", TW_MAX_GAME_FUNCTIONS, name);
    return 0;
  }
  TW_GameFunction& entry = t.Entries[t.Count++];
  const size_t length = strnlen(name, TW_CLASS_NAME_SIZE - 1);
  std::memcpy(entry.Name, name, length);
  entry.Name[length] = 0;
  entry.Init = init;
  return int32_t(length) + 1;
}

void TW_ResetGameFunctions(void) {
  TW_GameFunctionTable& t = TW_GameFunctions();
  for (int32_t i = 0; i < t.Count; ++i) t.Entries[i] = TW_GameFunction{};
}

void TW_InitializeGameFunctions(void) {
  const TW_GameFunctionTable& t = TW_GameFunctions();
  for (OM_Object* type = Terrain_Globals.Objects; type; type = type->Next) {
    for (int32_t i = 0; i < t.Count; ++i) {
      const TW_GameFunction& entry = t.Entries[i];
      if (!entry.Init || !entry.Name[0]) continue;
      // An object name may fill all of its field without a terminator; a
      // longer class name does not match it.
      if (std::strncmp(entry.Name, type->Name, sizeof type->Name) != 0) continue;
      if (std::strlen(entry.Name) > sizeof type->Name) continue;
      entry.Init(type);
    }
  }
}

void TW_RegisterBuiltinClasses(void) {
  TW_RegisterObjectInit("Counter", TW_InitCounter);
  TW_RegisterObjectInit("Path", TW_InitPath);
  TW_RegisterObjectInit("Teleport", TW_InitTeleport);
  TW_RegisterObjectInit("JumpPad", TW_InitJumpPad);
  TW_RegisterObjectInit("Ammo", TW_InitAmmo);
  TW_RegisterObjectInit("Armor", TW_InitArmor);
  TW_RegisterObjectInit("AmbientSound", TW_InitAmbientSound);
  TW_RegisterObjectInit("Camera", TW_InitCamera);
  TW_RegisterObjectInit("LevelChange", TW_InitLevelChange);
}
