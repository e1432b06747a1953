// The application shell's engine start and stop: the world's limits and
// folders, Direct3D, the world camera and lights, the keyboard; and the
// shut-down in reverse when the shell is destroyed.
#include <cstring>

#include "GameApp.h"
#include "KXBSP.h"
#include "KX_Camera.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Input.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Screen.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "TW_Engine.h"
#include "TW_World.h"

namespace {

constexpr int kMaxVertices = 5000;
constexpr int kTextureTableSize = 128;
constexpr int kMaterialTableSize = 128;
constexpr int kCharacterTypes = 64;
constexpr int kCharacterParticles = 5000;
constexpr int kCharacterEmitters = 500;
constexpr int kWavListSize = 256;
constexpr int kSoundListSize = 256;
constexpr float kQuadBoxMinY = 0.0f;
constexpr float kQuadBoxMaxY = 60000.0f;
constexpr int kDetected = 6;
constexpr int kSceneLights = 32;
constexpr int kVertexStreams = 16;
constexpr uint8_t kTargetCamera = 1;
// Not 4/3: the aspect the game has always drawn with.
constexpr float kAspect = 1.3333f;

// A folder name into a field of the world's record: a shorter name with its
// terminating zero and the rest zeroed, a longer one cut to the field.
void CopyFolderName(char (&field)[TW_FOLDER_SIZE], const std::string& name) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, name.data(), std::min(name.size(), sizeof(field)));
}

}  // namespace

// Gives kDetected (6) only when the detection found it and KX_InitializeD3D was then called; with
// any other result that call is skipped and the value goes back to the caller.
int DetectAndInitD3D() {
  // State 0 and kDetected both run the detection, so a call after a good start detects again. Any
  // other value, such as 3 left by an earlier call, is kept and returned without a new try.
  if (D3DDetectionState == 0 || D3DDetectionState == kDetected) D3DDetectionState = KX_DetectD3D();
  if (D3DDetectionState != kDetected) return D3DDetectionState;
  KX_InitializeD3D();
  return D3DDetectionState;
}

// Keeps the names in the shell and puts them into the world's record at once. EngineStart copies
// them into the record again from the members, so names set before it are not lost.
void GameApp::SetFolders(const std::string& levels, const std::string& data) {
  levelsFolder = levels;
  dataFolder = data;
  CopyFolderName(Terrain_Globals.PackageFolder, dataFolder);
  CopyFolderName(Terrain_Globals.LevelFolder, levelsFolder);
}

// Fills the world's record first, so that the limits and folders stand there before KX_Initialize
// and the TW_ start calls run.
void GameApp::EngineStart() {
  KX_Settings.FatalMissingTexture = 0;
  TW_GlobalsRecord& w = Terrain_Globals;
  w.ScreenWidth = screenWidth;
  w.ScreenHeight = screenHeight;
  w.MaxVertices = kMaxVertices;
  w.TextureTableSize = kTextureTableSize;
  w.MaterialTableSize = kMaterialTableSize;
  w.CharacterTypeCount = kCharacterTypes;
  w.ParticleCount = kCharacterParticles;
  w.EmitterCount = kCharacterEmitters;
  w.WAVListSize = kWavListSize;
  w.SoundListSize = kSoundListSize;
  CopyFolderName(w.PackageFolder, dataFolder);
  CopyFolderName(w.LevelFolder, levelsFolder);
  w.QuadBoxMinY = kQuadBoxMinY;
  w.QuadBoxMaxY = kQuadBoxMaxY;
  w.Terrain = nullptr;
  w.Outdoors = 0;

  // Set by hand to a value that DetectAndInitD3D accepts, so its detection runs whatever an
  // earlier attempt left in the state.
  D3DDetectionState = kDetected;
  KX_Initialize(kMaxVertices);
  DetectAndInitD3D();
  TW_InitializeTerrainEngine();
  TW_InitializeCharacters();
  KX_SetD3DPipeline(1);

  EngineCamera = KX_AllocCamera();
  // Without a camera the start goes on, but none is made active here.
  if (EngineCamera) {
    KX_InitializeCamera(EngineCamera);
    KX_PositionCameraTarget(EngineCamera, 44.0f, -800.0f, -1578.0f);
    // The source's y is 50 less than the target's, and it stands 300 away along z (-1278 against
    // -1578).
    KX_PositionCameraSource(EngineCamera, 44.0f, -850.0f, -1278.0f);
    KX_SetCameraMode(EngineCamera, kTargetCamera);
    EngineCamera->Aspect = kAspect;
    KX_SetActiveCamera(EngineCamera);
  }

  KX_AllocLights(&KX_Globals.SceneLights, kSceneLights);
  KX_AllocLights(&EngineLights, 1);
  KX_SetLightPosition(&EngineLights, 0, 4000.0f, 4000.0f, 4000.0f);
  KX_SetLightOn(&EngineLights, 0);
  KX_SetLightType(&EngineLights, 0, KX_LIGHT_POINT);
  KX_SetLightColor(&EngineLights, 0, 1.0f, 1.0f, 1.0f);
  KX_SetLightStrength(&EngineLights, 0, 1.0f);
  EngineLights.NumUsed = 1;
  KX_SetAmbientLight(0.0f, 0.0f, 0.0f);

  KX_Globals.UseVertexShaders = 1;
  KX_Globals.UsePixelShaders = 1;
  KX_OpenScreen(1);
  installkbd();
}

// KX_ShutDown comes last because the calls before it still work on engine objects: level,
// characters, lights, camera, textures and materials go first.
GameApp::~GameApp() {
  KXBSP_CloseEngine();
  TW_FreeLevel();
  TW_CloseCharacters();
  KX_FreeLights(&EngineLights);
  KX_FreeLights(&KX_Globals.SceneLights);
  KX_FreeCamera(EngineCamera);
  EngineCamera = nullptr;
  KX_DeleteAllTextures();
  KX_DeleteAllMaterials();
  for (int i = 0; i < kVertexStreams; ++i) KX_SetStreamSource(i, nullptr, 0);
  KX_Globals.Textures = nullptr;
  uninstallkbd();
  KX_ShutDown();
}
