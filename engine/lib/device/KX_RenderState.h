// Render-state setters: fog, fill mode, depth, texture filtering and stencil
// states set on the current device from engine values.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Colour with red in the top byte, then green, blue and alpha.
KX_API void KX_SetFogColor(uint32_t color);
KX_API void KX_SetFogState(uint8_t on);
KX_API void KX_SetFogRange(float start, float end);
// 1 points, 2 wireframe, 3 solid.
KX_API void KX_SetFillMode(int32_t mode);
// 0 off, 1 or 2 on; other values change nothing.
KX_API void KX_DepthBufferMode(int32_t mode);
KX_API void KX_DepthMask(int32_t on);
// Engine comparisons 0-7: never, less, equal, less or equal, greater, not
// equal, greater or equal, always.
KX_API void KX_DepthBufferFunction(int32_t function);
KX_API void KX_TexFilterMode(int32_t minifyLinear, int32_t magnifyLinear);
KX_API void KX_StencilBufferState(int32_t on);
// Comparisons as for the depth test; other values give always.
KX_API void KX_StencilBufferFunc(int32_t function);
KX_API void KX_StencilBufferReference(uint32_t value);
KX_API void KX_StencilBufferMask(uint32_t mask);
KX_API void KX_StencilBufferWriteMask(uint32_t mask);
// Operations 1-8: keep, zero, replace, increment clamped, decrement clamped,
// invert, increment, decrement; other values give keep.
KX_API void KX_StencilBufferFail(int32_t operation);
KX_API void KX_StencilBufferZFail(int32_t operation);
KX_API void KX_StencilBufferPass(int32_t operation);
