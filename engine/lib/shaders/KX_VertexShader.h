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

// A new zeroed record appended to the list.
KX_API KX_VertexShader* KX_AllocateVertexShader(void);
// The first record of that name, without regard to case; null when none.
KX_API KX_VertexShader* KX_FindVertexShader(const char* name);
// Creates the record's device shader (a Cg record goes to its compiler).
KX_API void KX_InitializeVertexShader(KX_VertexShader* shader, const uint32_t* declaration);
// Unlinks and frees one record of the list; nothing for one not in it.
KX_API void KX_FreeVertexShader(KX_VertexShader* shader);
// Deletes every vertex shader of the list and empties it.
KX_API void KX_FreeAllVertexShaders(void);
// The built-in declaration for the low four bits of kind (1-8 sets), else null.
KX_API const uint32_t* KX_GetVertexShaderDecl(int32_t kind);
// Declaration lines to tokens (at most 512; an end token only from an END line).
KX_API void KX_ParseVertexDecl(const char* text, uint32_t* tokens);
// Sends count four-float registers from first; the device's result.
KX_API int32_t KX_SetVertexShaderConstant(int32_t first, const void* data, int32_t count);

// Builds and sends constant i of the shader.
KX_API void KX_InitializeVertexShaderConstant(KX_VertexShader* shader, int32_t i);
