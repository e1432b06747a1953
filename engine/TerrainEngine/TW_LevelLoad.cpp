// Loading a level archive and freeing the level again.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CD_Audio.h"
#include "DM_Music.h"
#include "KXGFX.h"
#include "KXLIB.h"
#include "KXSE_Volume.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Log.h"
#include "KX_MP3.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_PixelShader.h"
#include "KX_Terrain.h"
#include "KX_Texture.h"
#include "KX_VertexShader.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_GameFunctions.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_Package.h"

namespace {

// Brings a level up in a running world and takes it down again. TW_LoadLevel reads the level file
// twice: the first pass fills LevelInfo and the entity list, which terrain, environment, packages
// and objects build on, and the second adds the custom values. The process's current folder is
// shared state, saved at the start and restored before the second pass. TW_FreeLevel tears the
// level down and ends by allocating the material and texture tables anew.
constexpr int32_t kTableSize = 1024;

bool Editor() { return Terrain_Globals.EditorMode != 0; }
bool HasTerrain() { return LevelInfo.Indoor == 0; }

// Goes back to the start path first, so a relative folder never builds on the one entered before;
// a null or empty name just stays there.
void GoInto(const char* folder) {
  KX_GoStartPath();
  if (folder && *folder && chdir(folder) != 0 && KX_Settings.LogEnabled)
    KX_LogMessage("Cannot enter folder %s", folder);
}

// Types 2 and 3 leave the current folder at music; a value outside 1 to 3 plays nothing.
void StartMusic() {
  const TW_LevelInfoRecord& li = LevelInfo;
  switch (li.MusicType) {
    case 3:
      DM_Initialize();
      GoInto("music");
      if (DM_LoadSegment(li.MusicFile)) DM_PlaySegment();
      break;
    case 2:
      KX_InitializeMP3();
      GoInto("music");
      KX_PlayMP3(li.MusicFile, 1);
      KX_SetMP3Volume(32);
      break;
    case 1:
      CD_Initialize();
      CD_Play(int32_t(li.CDTrack));
      CD_SetVolume(0.5f);
      break;
    default: break;
  }
}

}  // namespace

void TW_LoadLevel(const char* name) {
  TW_GlobalsRecord& g = Terrain_Globals;
  if (!name) return;
  if (!Editor()) GoInto(g.LevelFolder);
  // The level's folder, however long, to come back to after the packages.
  char* here = getcwd(nullptr, 0);
  if (!here) {
    KX_FatalError("Current folder cannot be read", name);
    return;
  }
  // Copied so that the buffer from getcwd can be freed at once, whichever way the function
  // returns.
  const std::string folder = here;
  std::free(here);
  if (!Editor()) {
    if (!KX_FileExists(name)) {
      KX_FatalError("Level not found", name);
      return;
    }
    KXLIB_OpenLibrary(name);
  }
  TW_LoadLevelInfo("terrain.lvl");
  // The fog colour word is what an indoor frame clears with: packed for
  // every level, or an indoor level would keep the word of the level before.
  if (HasTerrain())
    TW_LoadTerrain();
  else
    LevelInfo.FogColor = KXGFX_MakeColor(LevelInfo.FogRed, LevelInfo.FogGreen, LevelInfo.FogBlue);
  if (g.StencilShadows) {
    KXSE_Initialize();
    KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  }
  KX_Settings.MipMapLevels = -1;
  TW_LoadEnvironment();
  if (!Editor()) KXLIB_CloseLibrary();

  for (uint32_t i = 0; i < LevelInfo.PackageCount && i < uint32_t(TW_MAX_PACKAGES); ++i) {
    // One byte longer than a stored name, so a name filling all 32 bytes still ends in a zero.
    char package[sizeof LevelInfo.Packages[0] + 1] = {};
    std::memcpy(package, LevelInfo.Packages[i], sizeof LevelInfo.Packages[0]);
    GoInto(g.PackageFolder);
    TW_LoadPackage(package);
  }

  if (HasTerrain())
    OM_BuildQuadTree();
  else
    OM_FreeQuadTree();
  TW_LoadObjects();

  KX_GoStartPath();
  if (chdir(folder.c_str()) != 0 && KX_Settings.LogEnabled) KX_LogMessage("Cannot return to folder %s", folder.c_str());
  if (!Editor()) KXLIB_OpenLibrary(name);
  // Values are placed by the field table of each instance's object type. An instance without a
  // type gets no block and its values are dropped, so this pass follows the packages and
  // TW_LoadObjects.
  TW_LoadEntityCustoms("terrain.lvl");
  g.CurrentObject = g.Objects;
  g.SecondObject = nullptr;
  if (HasTerrain()) TW_DrawAllStaticShadows();
  TW_InitializeGameFunctions();
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    OM_Object* o = e->Object;
    // Runs after the custom values are stored, so a start callback can already read them.
    if (o && (o->CallbackMask & OM_CALLBACK_START) && o->Start) o->Start(e);
  }
  OM_InitialiazeDetailEntities();
  if (!Editor()) KXLIB_CloseLibrary();
  StartMusic();
}

void TW_FreeLevel(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  // The vegetation shows meshes of the object types freed below.
  OM_FreeDetailEntities();
  while (g.Entities) OM_DeleteEntity(0, &g.Entities);
  while (g.Objects) OM_DeleteObject(0, &g.Objects);
  g.CurrentObject = nullptr;
  g.SecondObject = nullptr;

  if (g.Terrain) {
    KX_FreeTerrain(g.Terrain);
    g.Terrain = nullptr;
  }
  // Every tile buffer that exists is freed, however many the image made.
  for (TW_ShadowTile& tile : g.Tiles) {
    if (tile.Clean) KX_free(tile.Clean);
    if (tile.Working) KX_free(tile.Working);
    tile.Clean = nullptr;
    tile.Working = nullptr;
  }
  g.TileCount = 0;

  if (LevelInfo.MusicType == 3) {
    DM_FreeSegment();
    DM_Shutdown();
  }
  // Decided by the player's own state rather than MusicType, so playback begun outside StartMusic
  // is shut down too.
  if (KXMP3_Globals.Graph) KX_ShutdownMP3();
  if (CD_Globals.Initialised) {
    CD_Stop();
    CD_Close();
  }

  TW_FreeEnvironment();
  OM_FreeQuadTree();

  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
  KX_DeleteAllTextures();
  KX_DeleteAllMaterials();
  KX_AllocMaterials(kTableSize);
  KX_AllocTextures(kTableSize);
}
