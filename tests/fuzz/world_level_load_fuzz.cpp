// Whole level archives loaded as a level start loads them: the engine started
// as the game starts it (a window, the device, the terrain engine and the
// characters) on a small window, the input as the archive in the level
// folder, loaded with its terrain, environment, packages (written once by the
// level writer into the package folder), objects, custom values and
// vegetation; a frame updated and drawn from each of a few places around the
// level, as the game's play frame draws it; then the level freed.
#include <unistd.h>

#include <cmath>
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
#include "KX_Screen.h"
#include "KX_TnL.h"
#include "KX_Terrain.h"
#include "KX_TerrainInternal.h"
#include "KX_VertexBuffer.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_World.h"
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
constexpr int32_t kStreams = 16;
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
    KX_SetCameraMode(EngineCamera, 1);  // aimed at its target
    KX_SetActiveCamera(EngineCamera);
    KX_AllocLights(&KX_Globals.SceneLights, 32);
    KX_AllocLights(&EngineLights, 1);
    KX_SetLightPosition(&EngineLights, 0, 4000.0f, 4000.0f, 4000.0f);
    KX_SetLightOn(&EngineLights, 0);
    KX_SetLightType(&EngineLights, 0, KX_LIGHT_POINT);
    KX_SetLightColor(&EngineLights, 0, 1.0f, 1.0f, 1.0f);
    KX_SetLightStrength(&EngineLights, 0, 1.0f);
    EngineLights.NumUsed = 1;
    KX_Globals.UseVertexShaders = 1;
    KX_Globals.UsePixelShaders = 1;
    // The window keeps its size: the mode is the small one asked for.
    if (KX_Globals.ScreenWidth != kScreen || KX_Globals.ScreenHeight != kScreen) std::abort();

    std::string error;
    if (!levelmake::MakeFromScript(levelload::kPackages, w.Folder / "data", &error)) std::abort();
    fs::current_path(w.Folder);
    w.Terrain = KX_TerrainGlobals;
    return w;
  }();
  return world;
}

// Where the frames are drawn from, as fractions of the level's extent (the
// terrain's, or a square of kIndoorExtent around the origin indoors) and
// heights: above the middle looking down and ahead, low over a corner
// looking across, from outside and high looking back over all of it, and
// (where the level has water at a height a camera can be) just under the
// water's surface.
struct Place {
  float x, y, z;     // the camera
  float tx, ty, tz;  // what it looks at
  bool underWater;   // y and ty are from the water's height, not the ground's
};
constexpr Place kPlaces[] = {
    {0.5f, 400.0f, 0.5f, 0.55f, 0.0f, 0.55f, false},
    {0.1f, 150.0f, 0.1f, 0.5f, 0.0f, 0.5f, false},
    {-0.25f, 2500.0f, -0.25f, 0.5f, 0.0f, 0.5f, false},
    {0.5f, -30.0f, 0.5f, 0.7f, -60.0f, 0.6f, true},
};
constexpr float kIndoorExtent = 1000.0f;
constexpr float kFrameTime = 1.0f;
// A fuzzed level's water height may be any float: water farther from the
// ground than this gets no camera under it.
constexpr float kFarthestWater = 100000.0f;

// One play frame from the camera at `place`, as the game runs it: the
// lights, the characters' shadows on the terrain, the entities moved, the
// terrain's window built around the camera, the world drawn and shown.
void DrawFrom(const Place& place) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  KX_Terrain* t = g.Terrain;
  const float ex = t ? t->RowExtent : kIndoorExtent, ez = t ? t->ColumnExtent : kIndoorExtent;
  const float x0 = t ? 0.0f : -kIndoorExtent / 2, z0 = t ? 0.0f : -kIndoorExtent / 2;
  float base = 0.0f;
  if (place.underWater) {
    const float water = LevelInfo.WaterHeight;
    if (!LevelInfo.WaterEntity || !std::isfinite(water) || std::fabs(water) > kFarthestWater) return;
    base = water;
  }
  KX_PositionCameraSource(EngineCamera, x0 + place.x * ex, base + place.y, z0 + place.z * ez);
  KX_PositionCameraTarget(EngineCamera, x0 + place.tx * ex, base + place.ty, z0 + place.tz * ez);
  KX_TransformLights(&EngineLights);
  if (t) TW_DrawDynamicShadows();
  KX_OpenScreen(1);
  OM_UpdateEntities(g.Entities, kFrameTime);
  if (t && g.Outdoors == 1) KX_UpdateTerrain(t);
  TW_DrawWorld(kFrameTime);
  KX_Flip(0);
}

}  // namespace

// Now and then (once in some thousands of inputs, and never when one of them
// is replayed alone) LeakSanitizer finds one of the software rasteriser's
// resource records, allocated inside Mesa's driver, unreachable, and finds
// it reachable or gone again at the next check: a pointer the driver keeps
// where the scan does not look. The driver has no symbols to name a
// function by, so its blocks are left out of this target's leak check;
// every block our code allocates stays in it.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const World& world = StartWorldOnce();
  fs::current_path(world.Folder);
  kxfuzz::InputFile(data, size, kLevelName);
  // Every input starts from the same settings, so that a finding replays
  // alone (a level keeps what an earlier one left in fields it does not set).
  std::memset(&LevelInfo, 0, sizeof LevelInfo);
  TW_LoadLevel(kLevelName);
  for (const Place& place : kPlaces) DrawFrom(place);
  TW_FreeLevel();
  // As the game's level end: the engine's stream table names the level's
  // buffers without holding them, and the next vertex-processing switch
  // would bind its entries again.
  for (int32_t stream = 0; stream < kStreams; ++stream) KX_SetStreamSource(stream, nullptr, 0);
  KX_TerrainGlobals = world.Terrain;
  fs::current_path(world.Folder);
  return 0;
}
