// The preparation of a material drawn with its pixel shader.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Binds the material's textures, sets up environment-mapped stages 0-3 when
// texgen is not 0, additive blending and the bump matrices of stages 0-2.
KX_API void KX_RenderMethodPixelShader(int32_t texgen);
