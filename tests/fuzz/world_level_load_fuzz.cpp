// Whole level archives loaded as a level start loads them: the engine started
// as the game starts it (a window, the device, the terrain engine and the
// characters), the input as the archive in the level folder, loaded with
// its terrain, environment, packages (written once by the level writer into
// the package folder), objects, custom values and vegetation; one frame's
// updates run from above the level's middle; then the level freed.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <windows.h>

#include "KX_Camera.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_TnL.h"
#include "KX_Terrain.h"
#include "KX_TerrainInternal.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "fuzz_input.h"
#include "level_load_world.h"
#include "levelmake/LevelScript.h"

// The demo's outdoor level archive is about 300 KB; a level of a larger
// colour image or many instances is more.
KXFUZZ_MAX_LEN(512 * 1024)

namespace {

namespace fs = std::filesystem;

constexpr int32_t kScreen = 64;
constexpr int32_t kTables = 1024;
constexpr char kLevelName[] = "level.twl";

// A broken tile map ends the game's process; here the reader is told to go
// on and must then clean up and give null.
void KeepRunning(int32_t) {}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

struct World {
  fs::path Folder;  // the process's input folder: the level folder
  KX_TerrainGlobalsRecord Terrain;  // as the engine started, put back after each level
};

// The game's start-up on a small window, the level and package folders
// below the input folder, and the packages written there once.
const World& StartWorldOnce() {
  static World world = [] {
    World w;
    kxfuzz::StartEngineOnce();
    KX_SetTileMapExit(KeepRunning);
    kxfuzz::InputFile(nullptr, 0, kLevelName);  // makes the input folder current
    w.Folder = fs::current_path();

    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "KxFuzzLevel";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "level", WS_POPUP | WS_VISIBLE, 0, 0, kScreen, kScreen,
                                  nullptr, nullptr, nullptr, nullptr);
    KX_Settings.Windowed = 1;
    KX_Settings.FatalMissingTexture = 0;
    KX_SetWindow(window, 0);
    KX_Initialize(5000);
    if (KX_DetectD3D() != 6) std::abort();
    KX_InitializeD3D();

    TW_GlobalsRecord& g = Terrain_Globals;
    g.ScreenWidth = g.ScreenHeight = kScreen;
    g.MaxVertices = 5000;
    g.TextureTableSize = g.MaterialTableSize = kTables;
    g.CharacterTypeCount = 64;
    g.ParticleCount = 5000;
    g.EmitterCount = 500;
    g.WAVListSize = g.SoundListSize = 256;
    g.StencilWish = 1;
    g.QuadBoxMinY = 0.0f;
    g.QuadBoxMaxY = 60000.0f;
    std::snprintf(g.LevelFolder, sizeof g.LevelFolder, "%s", w.Folder.c_str());
    std::snprintf(g.PackageFolder, sizeof g.PackageFolder, "%s", (w.Folder / "data").c_str());
    TW_InitializeTerrainEngine();
    TW_InitializeCharacters();
    KX_SetD3DPipeline(1);
    EngineCamera = KX_AllocCamera();
    KX_InitializeCamera(EngineCamera);
    KX_SetActiveCamera(EngineCamera);
    KX_AllocLights(&EngineLights, 1);
    KX_SetLightPosition(&EngineLights, 0, 4000.0f, 4000.0f, 4000.0f);
    KX_SetLightOn(&EngineLights, 0);
    EngineLights.NumUsed = 1;

    std::string error;
    if (!levelmake::MakeFromScript(levelload::kPackages, w.Folder / "data", &error)) std::abort();
    fs::current_path(w.Folder);
    w.Terrain = KX_TerrainGlobals;
    return w;
  }();
  return world;
}

// What a frame updates before it draws, as the game runs it: the camera
// above the middle of the terrain (or of the hall) looking down and ahead,
// the terrain's window built around it, the entities and the vegetation
// moved. (Drawing is left out: the software rasteriser's first compile of
// each state would take most of the run's time.)
void StepFrame() {
  KX_Terrain* t = Terrain_Globals.Terrain;
  const float x = t ? t->RowExtent / 2 : 0.0f, z = t ? t->ColumnExtent / 2 : 0.0f;
  KX_PositionCameraSource(EngineCamera, x, 400.0f, z);
  KX_PositionCameraTarget(EngineCamera, x + 300.0f, 0.0f, z + 300.0f);
  if (t) KX_UpdateTerrain(t);
  OM_UpdateEntities(Terrain_Globals.Entities, 1.0f);
  OM_UpdateDetailEntities();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const World& world = StartWorldOnce();
  fs::current_path(world.Folder);
  kxfuzz::InputFile(data, size, kLevelName);
  // Every input starts from the same settings, so that a finding replays
  // alone (a level keeps what an earlier one left in fields it does not set).
  std::memset(&LevelInfo, 0, sizeof LevelInfo);
  TW_LoadLevel(kLevelName);
  StepFrame();
  TW_FreeLevel();
  KX_TerrainGlobals = world.Terrain;
  fs::current_path(world.Folder);
  return 0;
}
