#include "KX_PixelShader.h"

#include "KX_Globals.h"

float KX_PShader_Constants[8][4];

float (*KX_GetPShader_Constants(void))[4] { return KX_PShader_Constants; }

void KX_FreeAllPixelShaders(void) {
  // No shader is created yet; the list only needs emptying.
  KX_Globals.PixelShaderList = nullptr;
}

// Least stand-in until pixel shaders are created: no device shader exists to
// receive the register; copying and sending the literal constant is missing.
void KX_InitializePixelShaderConstant(KX_PixelShader*, int32_t) {}
