// Least stand-ins for the level environment and the lens flares, until
// "World: level environment, water reflection pass, bump-mapped water and
// lens flares" replaces them: a level has no water, sky, wash or flares
// (the sky only clears to the fog colour). The level fog (TW_Fog.cpp) is
// the real one.
#include "KXGFX.h"
#include "KX_Globals.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

int32_t TW_LoadEnvironment(void) { return 1; }
void TW_FreeEnvironment(void) {}

void TW_DrawSky(void) {
  const TW_LevelInfoRecord& li = LevelInfo;
  KXGFX_SetColor(KXGFX_MakeColor(li.FogRed, li.FogGreen, li.FogBlue));
  KX_ClearViewport(&KX_Globals.Viewport);
}
void TW_DrawWaterPlane(void) {}
void TW_DrawBumpWater(void) {}
void TW_DrawWash(void) {}
void TW_RenderReflection(float) {}
void TW_SetReflectionTextureMatrix(void) {}
void TW_SampleSun(void) {}
void TW_DrawLensFlares(void) {}
