#include "KX_VertexShader.h"

#include "KX_Globals.h"

float KX_VShader_Constants[96][4];

float (*KX_GetVShader_Constants(void))[4] { return KX_VShader_Constants; }

void KX_FreeAllVertexShaders(void) {
  // No shader is created yet; the list only needs emptying.
  KX_Globals.VertexShaderList = nullptr;
}

// Least stand-in until vertex shaders are created: no device shader exists,
// so there is no register to fill; building the constant kinds is missing.
void KX_InitializeVertexShaderConstant(KX_VertexShader*, int32_t) {}
