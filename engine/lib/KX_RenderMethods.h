// The rendering-method table and its registration.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// 1 once the methods have been registered; they are registered once a run.
KX_API int32_t KX_MethodsInitialized;

KX_API int32_t* KX_GetMethodsInitialized(void);

typedef void (*KX_RenderMethod)(void);

// The rendering method of each method id; a null entry draws nothing.
KX_API KX_RenderMethod KX_LightMethod[256];

// Registers the engine's rendering methods and chooses among their forms
// for the device; does its work once a run.
KX_API void KX_InitializeRenderMethods(void);

// Vertices of the segment last transformed that the frame queue draws from.
extern int32_t KX_ActiveVertexCount;
