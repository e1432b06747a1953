// The engine's pixel-shader list.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_VertexShader.h"

struct KX_PixelShader {
  char Name[32];
  char* Source;
  int32_t SourceLength;
  int32_t Kind;            // kept from the model file
  int32_t NumConstants;
  KX_ShaderConstant* Constants;
  KX_PixelShader* Next;
  uint32_t DeviceShader;   // 0 while no device shader exists
};

// One slot of four floats per pixel-shader constant register.
KX_API float KX_PShader_Constants[8][4];

KX_API float (*KX_GetPShader_Constants(void))[4];

// Deletes every pixel shader of the list and empties it.
KX_API void KX_FreeAllPixelShaders(void);

// Sends constant i of the shader.
KX_API void KX_InitializePixelShaderConstant(KX_PixelShader* shader, int32_t i);
