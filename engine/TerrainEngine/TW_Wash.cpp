// The under-water wash: a full-screen overlay of "wash.pcx" tinted with the
// level's wash colour.
#include <cstring>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Overlay.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

constexpr int32_t kWashMethod = 70;
// Colours spread over the texture's format.
constexpr int32_t kWashTextureFormat = 1;
constexpr const char* kWashPicture = "wash.pcx";

}  // namespace

// Loads the picture and builds the material, sprite and entity in turn, each made from the one
// before. A step that fails ends the chain, and TW_DrawWash draws nothing while there is no
// entity.
void TW_LoadWash(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  KX_SetTextureStage(0);
  KX_SetTextureFormat(kWashTextureFormat);
  const int32_t texture = KX_LoadTexture(kWashPicture);
  // Put back before the failure check, so a missing picture does not leave the wash's format set
  // for later loads.
  KX_SetTextureFormat(0);
  if (texture < 0) return;
  KX_Material m;
  std::memset(&m, 0, sizeof m);
  KX_SetMaterialName(&m, "overlay sprite");
  KX_SetMaterialMethod(&m, kWashMethod);
  // Black only fills the field: TW_DrawWash writes the level's wash colour into the material table
  // before each overlay.
  KX_SetMaterialColor(&m, 0, 0, 0);
  KX_SetMaterialTexture(&m, texture);
  KX_SetMaterialEnvironmentMap(&m, 0);
  KX_SetMaterialAlpha(&m, 255);
  KX_SetMaterialTwoSided(&m, 1);
  g.WashTexture = texture;
  g.WashMaterial = KX_AddMaterial(&m);
  if (g.WashMaterial < 0) return;
  g.WashSprite = KX_AllocSprite(g.WashMaterial);
  if (g.WashSprite) g.WashEntity = KX_CreateEntity(g.WashSprite, "overlay");
}

void TW_FreeWash(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  // The entity goes before the sprite it was created from. Clearing both pointers lets a second
  // call pass harmlessly and stops TW_DrawWash.
  if (g.WashEntity) KX_FreeEntity(g.WashEntity);
  if (g.WashSprite) KX_FreeObject(g.WashSprite);
  g.WashEntity = nullptr;
  g.WashSprite = nullptr;
}

void TW_DrawWash(void) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  KX_GlobalsRecord& kg = KX_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  if (!g.WashEntity || !kg.ActiveCamera) return;
  const int32_t pipeline = kg.D3DPipeline;
  KX_SetD3DPipeline(0);
  if (g.WashMaterial >= 0 && g.WashMaterial < kg.MaterialCount)
    KX_SetMaterialColor(&kg.MaterialTable[g.WashMaterial], li.WashRed, li.WashGreen, li.WashBlue);
  const KX_Viewport& vp = kg.Viewport;
  // The corners are inclusive, so a viewport 640 wide ends at 639. The depth lies one unit beyond
  // the near plane.
  KXGFX_ShowOverlay(g.WashEntity, 0, 0, vp.Width - 1, vp.Height - 1, kg.ActiveCamera->Near + 1.0f);
  KX_RenderAlphaPolys();
  KX_SetD3DPipeline(pipeline);
}
