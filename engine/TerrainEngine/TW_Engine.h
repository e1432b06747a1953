// The terrain engine's start-up and its world camera and lights.
#pragma once

#include "KX_Camera.h"
#include "KX_Export.h"
#include "KX_Light.h"
#include "KX_Screen.h"

// The camera the world is drawn from; the game sets it at start-up.
KX_API KX_Camera* EngineCamera;
// The world's light list; the game fills it at start-up.
KX_API KX_LightList EngineLights;
// The world's viewport, opened on the whole screen at start-up.
KX_API KX_Viewport EngineViewport;

KX_API KX_Camera** KX_GetEngineCamera(void);
KX_API KX_LightList* KX_GetEngineLights(void);
KX_API KX_Viewport* KX_GetEngineViewport(void);
