/*
 * Checks that the engine's accessor functions hand out the addresses of the global records
 * themselves, and that several globals hold fixed values at load. The first case compares
 * addresses row by row from a table and neither reads nor changes what they point to. The second
 * reads values, so it passes only while nothing run earlier in the same process has left those
 * globals changed.
 */
#include "CD_Audio.h"
#include "CHR_Character.h"
#include "DM_Music.h"
#include "KX_D3D.h"
#include "KX_D3DInternal.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_Log.h"
#include "KX_MP3.h"
#include "KX_Memory.h"
#include "KX_PixelShader.h"
#include "KX_RenderMethods.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"
#include "sound/sound3d/SND_Sound.h"
#include "KX_Terrain.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "core_fixture.h"

// Keeping both sides as const void* lets one table hold pointers of unrelated types. Rows without
// an ampersand on the wanted side, such as kbdon, name arrays, which decay to the address of their
// first element.
TEST(CoreGlobals, AccessorsReturnTheRecords) {
  const struct {
    const void* got;
    const void* want;
    const char* name;
  } cases[] = {
      {KX_GetSettings(), &KX_Settings, "KX_Settings"},
      {KX_GetKXGlobals(), &KX_Globals, "KX_Globals"},
      {KX_GetDebugMemory(), &DebugMemory, "DebugMemory"},
      {KX_Getkbdon(), kbdon, "kbdon"},
      {KX_GetMouseInfo(), &mouse, "mouse"},
      {KX_GetJoystickInfo(), Joystick, "Joystick"},
      {KX_GetNumJoysticksAvailable(), &NumJoysticksAvailable, "NumJoysticksAvailable"},
      {KX_GetInputGlobals(), &KX_InputGlobals, "KX_InputGlobals"},
      {KX_GetMethodsInitialized(), &KX_MethodsInitialized, "KX_MethodsInitialized"},
      {KX_GetLastVertexProcessing(), &LastVertexProcessing, "LastVertexProcessing"},
      {KX_GetVShader_Constants(), KX_VShader_Constants, "KX_VShader_Constants"},
      {KX_GetPShader_Constants(), KX_PShader_Constants, "KX_PShader_Constants"},
      {KX_GetCharacterGlobals(), &KX_CharacterGlobals, "KX_CharacterGlobals"},
      {KX_GetCharacterTypes(), &CharacterTypes, "CharacterTypes"},
      {KX_GetUse3DSound(), &Use3DSound, "Use3DSound"},
      {KX_GetEngineCamera(), &EngineCamera, "EngineCamera"},
      {KX_GetEngineLights(), &EngineLights, "EngineLights"},
      {KX_GetEngineViewport(), &EngineViewport, "EngineViewport"},
      {KX_GetTerrainEngineGlobals(), &Terrain_Globals, "Terrain_Globals"},
      {KX_GetLevelInfo(), &LevelInfo, "LevelInfo"},
      {KX_GetTerrainGlobals(), &KX_TerrainGlobals, "KX_TerrainGlobals"},
      {KX_GetMP3Globals(), &KXMP3_Globals, "KXMP3_Globals"},
      {KX_GetCDGlobals(), &CD_Globals, "CD_Globals"},
      {KX_GetDMGlobals(), &DM_Globals, "DM_Globals"},
  };
  // Streaming the name tells which row failed, since two raw addresses would not.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A plain TEST has no fixture to put the globals back beforehand.
TEST(CoreGlobals, ValuesAtLoad) {
  EXPECT_EQ(KX_DeviceSelectionCallback, &KX_DefaultDeviceSelection);
  EXPECT_EQ(KX_ErrorHandler, nullptr);
  EXPECT_EQ(DebugMemory, 0);
  EXPECT_EQ(LastVertexProcessing, -1);
  EXPECT_EQ(Use3DSound, 1);
  EXPECT_EQ(KX_Settings.LogEnabled, 0);
  EXPECT_EQ(KX_Settings.Windowed, 0);
}
