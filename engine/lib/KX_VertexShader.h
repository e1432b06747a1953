// The engine's vertex-shader list.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_CgShader;

// A constant refreshed from engine state before every draw; model files
// store it in this layout.
struct KX_ShaderConstant {
  int32_t Register;
  int32_t Kind;
  float Value[4];
  char Name[32];
};

struct KX_VertexShader {
  char Name[32];
  char* Source;
  int32_t SourceLength;
  int32_t Kind;            // low four bits: texture-coordinate sets of the built-in declaration
  char* FormatText;        // vertex-format keywords; may be null
  int32_t FormatLength;
  char* DeclarationText;   // stream declaration lines; may be null
  int32_t DeclarationLength;
  int32_t NumConstants;
  KX_ShaderConstant* Constants;
  KX_VertexShader* Next;
  uint32_t DeviceShader;   // 0 while no device shader exists
  int32_t IsCg;
  KX_CgShader* Cg;
};

// One slot of four floats per vertex-shader constant register.
KX_API float KX_VShader_Constants[96][4];

KX_API float (*KX_GetVShader_Constants(void))[4];

// Deletes every vertex shader of the list and empties it.
KX_API void KX_FreeAllVertexShaders(void);

// Builds and sends constant i of the shader.
KX_API void KX_InitializeVertexShaderConstant(KX_VertexShader* shader, int32_t i);
