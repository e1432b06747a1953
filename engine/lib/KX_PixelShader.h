// The engine's pixel-shader list.
#pragma once

#include "KX_Export.h"

struct KX_PixelShader;

// One slot of four floats per pixel-shader constant register.
KX_API float KX_PShader_Constants[8][4];

KX_API float (*KX_GetPShader_Constants(void))[4];

// Deletes every pixel shader of the list and empties it.
KX_API void KX_FreeAllPixelShaders(void);
