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

// A new zeroed record appended to the list.
KX_API KX_PixelShader* KX_AllocatePixelShader(void);
// The first record of that name, without regard to case; null when none.
KX_API KX_PixelShader* KX_FindPixelShader(const char* name);
// Creates the record's device shader.
KX_API void KX_InitializePixelShader(KX_PixelShader* shader);
// Unlinks and frees one record of the list; nothing for one not in it.
KX_API void KX_FreePixelShader(KX_PixelShader* shader);
// Deletes every pixel shader of the list and empties it.
KX_API void KX_FreeAllPixelShaders(void);
// Sends count four-float registers from first; the device's result.
KX_API int32_t KX_SetPixelShaderConstant(int32_t first, const void* data, int32_t count);

// Sends constant i of the shader.
KX_API void KX_InitializePixelShaderConstant(KX_PixelShader* shader, int32_t i);
