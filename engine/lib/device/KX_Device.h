// Device creation and the engine's default device state.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

// Creates the device for the current adapter and device type at the given
// size (the window's client size when windowed); the refresh argument is not
// used. Returns 1, or -1 when the full-screen mode is not in the table and
// the error handler returns; 0 when the device could not be created and the
// error handler returns.
KX_API int32_t KX_SetMode(int32_t width, int32_t height, int32_t refresh);
KX_API void KX_FindD3DCapabilities(void);
// Writes the first usable depth-stencil format and returns 1, or returns 0.
// The bits argument is not used.
KX_API int32_t KX_FindDepthStencilFormat(int32_t adapter, D3DDEVTYPE type, int32_t bits, int32_t stencil,
                                         D3DFORMAT displayFormat, D3DFORMAT* format);
KX_API void KX_D3D_SetDefaultRenderState(void);
KX_API void KX_SetProjectionMatrix(void);
