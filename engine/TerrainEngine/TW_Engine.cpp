#include "TW_Engine.h"

KX_Camera* EngineCamera;
KX_LightList EngineLights;
KX_Viewport EngineViewport;

KX_Camera** KX_GetEngineCamera(void) { return &EngineCamera; }
KX_LightList* KX_GetEngineLights(void) { return &EngineLights; }
KX_Viewport* KX_GetEngineViewport(void) { return &EngineViewport; }
