// The engine's vertex-shader list.
#pragma once

#include "KX_Export.h"

struct KX_VertexShader;

// One slot of four floats per vertex-shader constant register.
KX_API float KX_VShader_Constants[96][4];

KX_API float (*KX_GetVShader_Constants(void))[4];

// Deletes every vertex shader of the list and empties it.
KX_API void KX_FreeAllVertexShaders(void);
