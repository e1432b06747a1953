// The world layer's start-up: tables, the stencil-shadow decision, the
// display mode, the world's viewport and the defaults of Terrain_Globals.
#include "KXSE_Volume.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_GameFunctions.h"

namespace {

constexpr int32_t kRefreshRate = 60;
constexpr int32_t kViewportFlags = 8;
constexpr float kLightPosition[3] = {32000.0f, 27000.0f, 20000.0f};
constexpr int32_t kTileSize = 128;
constexpr uint8_t kShadowColor[4] = {0, 0, 0, 128};
constexpr float kShadowVolumeParam = 1.0f;
constexpr float kBSPStepHeight = 300.0f;

// Stencil shadows only when the game wishes them and the device has a stencil
// buffer; the settings' switch follows the decision.
void DecideStencilShadows(TW_GlobalsRecord& g) {
  g.StencilShadows = g.StencilWish != 0 && KXSE_ValidateStencilBuffer() ? 1 : 0;
  KX_Settings.UseStencil = g.StencilShadows ? 1 : 0;
}

void SetDefaults(TW_GlobalsRecord& g) {
  g.DrawMode = 1;
  for (int i = 0; i < 3; ++i) g.LightPosition[i] = kLightPosition[i];
  g.TileSize = kTileSize;
  g.SavedDepthStencil = nullptr;
  g.ReflectionTexture = -1;
  g.WashSprite = nullptr;
  g.WashEntity = nullptr;
  g.WashTexture = -1;
  g.ShowCollisionCylinders = 0;
  for (int i = 0; i < 4; ++i) g.ShadowColor[i] = kShadowColor[i];
  g.ShadowVolumeParam = kShadowVolumeParam;
  g.BumpWaterBuffer = nullptr;
  g.BumpTriangleCount = 0;
  g.BumpTexture = 0;
  g.BumpShader = 0;
  g.BSPStepHeight = kBSPStepHeight;
}

}  // namespace

int32_t TW_InitializeTerrainEngine(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  KX_AllocMaterials(g.MaterialTableSize);
  KX_AllocTextures(g.TextureTableSize);
  DecideStencilShadows(g);
  KX_SetMode(g.ScreenWidth, g.ScreenHeight, kRefreshRate);
  // The mode set may differ from the one asked for (a window keeps its own
  // size): the viewport covers the screen as it is.
  KX_OpenViewport(&EngineViewport, 0, 0, KX_Globals.ScreenWidth - 1, KX_Globals.ScreenHeight - 1, kViewportFlags);
  KX_SetViewport(&EngineViewport);
  SetDefaults(g);
  ObjectQuadTree = nullptr;
  TW_RegisterBuiltinClasses();
  return 1;
}
