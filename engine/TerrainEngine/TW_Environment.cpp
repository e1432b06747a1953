// The level environment's load and free: the best water the level asks for
// and the device allows, the sky, the reflection target, the wash and the
// lens flares.
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_TnL.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_LensFlare.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

// Set while the flares of the loaded level exist, so that freeing touches
// only sprites, textures and materials that were made for them.
bool g_flaresMade = false;

bool HasBumpFormat() { return KX_Globals.FormatV8U8 >= 0; }
bool HasProjectedTextures() { return KX_Settings.ProjectedTextures != 0; }

}  // namespace

int32_t TW_LoadEnvironment(void) {
  TW_LevelInfoRecord& li = LevelInfo;
  TW_GlobalsRecord& tg = Terrain_Globals;
  const int32_t pipeline = KX_Globals.D3DPipeline;
  tg.WaterMaterial = -1;

  if (li.BumpWaterWish && li.BumpWaterModel[0] && HasBumpFormat()) {
    KX_SetD3DPipeline(1);
    TW_LoadBumpWater();
    TW_LoadWaterPlane(li.BumpWaterModel);
  } else if (li.ReflectiveWaterWish && HasProjectedTextures() && li.ReflectiveWaterModel[0]) {
    KX_SetD3DPipeline(1);
    TW_LoadWaterPlane(li.ReflectiveWaterModel);
  } else if (li.PlainWaterModel[0]) {
    KX_SetD3DPipeline(0);
    TW_LoadWaterPlane(li.PlainWaterModel);
  }

  KX_SetD3DPipeline(1);
  TW_LoadSky();

  if ((li.BumpWaterWish && HasBumpFormat()) || (li.ReflectiveWaterWish && HasProjectedTextures())) {
    TW_CreateReflectionTarget();
    if (!li.BumpWaterWish && !li.ReflectiveWaterWish) {
      TW_FreeWaterPlane();
      if (KX_FindMaterial("water") >= 0) KX_DeleteMaterial("water");
      tg.WaterMaterial = -1;
      KX_SetD3DPipeline(0);
      TW_LoadWaterPlane(li.PlainWaterModel);
    }
  }

  TW_LoadWash();
  KX_SetD3DPipeline(0);
  if (li.Flares.On) {
    KX_CreateLensFlares(&li.Flares, "LENSFLARE");
    g_flaresMade = true;
  }
  KX_SetD3DPipeline(pipeline);
  return 1;
}

void TW_FreeEnvironment(void) {
  TW_FreeWash();
  TW_FreeBumpWater();
  TW_FreeSky();
  TW_FreeWaterPlane();
  // The flares go here, before the level's textures and materials are all
  // deleted, so that their sprites never point at freed materials.
  if (g_flaresMade) KX_FreeLensFlare(&LevelInfo.Flares);
  g_flaresMade = false;
}
