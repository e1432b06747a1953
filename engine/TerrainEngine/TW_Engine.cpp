// The world layer's exported records and their accessors.
#include "TW_Engine.h"

// Defines the world's shared state once and hands out its addresses, so callers change the live
// records, including which camera is used.
TW_GlobalsRecord Terrain_Globals;
KX_Camera* EngineCamera;
KX_LightList EngineLights;
KX_Viewport EngineViewport;

TW_GlobalsRecord* KX_GetTerrainEngineGlobals(void) { return &Terrain_Globals; }
KX_Camera** KX_GetEngineCamera(void) { return &EngineCamera; }
KX_LightList* KX_GetEngineLights(void) { return &EngineLights; }
KX_Viewport* KX_GetEngineViewport(void) { return &EngineViewport; }
