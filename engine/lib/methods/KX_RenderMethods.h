// The rendering-method table: one method per material method id, its
// registration, and the start-up choice among methods the device can draw.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// A rendering method takes no arguments: it works on the method-state fields
// of KX_Globals.
typedef void (*KX_RenderMethod)(void);
// The preparation of a material drawn with its pixel shader; the argument is
// 1 when the material has no vertex shader.
typedef void (*KX_PixelShaderRenderMethod)(int32_t texgen);

// 1 once the methods have been registered; they are registered once a run.
KX_API int32_t KX_MethodsInitialized;

KX_API int32_t* KX_GetMethodsInitialized(void);

// The rendering method of each method id; a null entry is not called.
KX_API KX_RenderMethod KX_LightMethod[256];
// The method that draws with a material's pixel shader.
KX_API KX_PixelShaderRenderMethod KX_PixelShaderMethod;

// Stores the method and its translucent flag in slot id when 0 <= id <= 255;
// any other id changes nothing. Pass count and skip flag stay as they are.
// Returns id.
KX_API int32_t KX_RegisterRenderMethod(int32_t id, KX_RenderMethod method, int32_t translucent);
KX_API void KX_RegisterPixelShaderRenderMethod(KX_PixelShaderRenderMethod method);

// Registers the engine's rendering methods and chooses among their forms
// for the device; does its work once a run.
KX_API void KX_InitializeRenderMethods(void);

// The property code asked for when some method id has it, else 0 (so 0 for
// code 0 as well).
KX_API int32_t KX_FindMethod(int32_t code);
