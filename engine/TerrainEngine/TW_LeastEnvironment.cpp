// Least stand-ins for the level environment, the terrain shadows and the
// vegetation, until "World: level environment, water reflection pass,
// bump-mapped water and lens flares" and "Shadows: stencil shadow volumes,
// shadow maps, terrain shadows and vegetation detail" replace them: a level
// has no water, sky, wash or flares, no static shadow is drawn and no
// vegetation grows. The level fog (TW_Fog.cpp) is the real one.
#include "TW_Level.h"

int32_t TW_LoadEnvironment(void) { return 1; }
void TW_FreeEnvironment(void) {}
void TW_DrawAllStaticShadows(void) {}
void OM_InitialiazeDetailEntities(void) {}
