// Engine-internal pieces shared by the vertex, pixel and Cg shader files.
#pragma once

#include <d3d8.h>
#include <d3dx8.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "KX_ShaderListInternal.h"
#include "KX_VertexShader.h"

// Declaration buffers of the engine's callers hold this many tokens.
inline constexpr int32_t KX_DECL_TOKENS = 512;

// Called for each register line of a recognised type: elements, the name word
// after the type (empty when none), the latest stream number.
using KX_DeclRegisterSink = std::function<void(int32_t, const std::string&, int32_t)>;

// Parses declaration lines into at most KX_DECL_TOKENS tokens; returns the count.
int32_t KX_ParseDeclLines(const char* text, DWORD* tokens, const KX_DeclRegisterSink& onRegister);

// Translates a record's source (length counts a terminator) with the shader assembler.
int32_t KX_TranslateShaderText(const char* source, int32_t length, LPD3DXBUFFER* code, LPD3DXBUFFER* errors);
void KX_ReleaseBuffers(LPD3DXBUFFER code, LPD3DXBUFFER errors);
// A shader failure box owned by the game window, system-modal, in front.
void KX_ShaderBox(const char* text, const char* caption);
// Builds constant c in KX_VShader_Constants; returns the registers built (0: send nothing).
int32_t KX_BuildShaderConstant(const KX_ShaderConstant& c);

// The shader half of a device reset.
void KX_ReleaseVertexShaders(void);
void KX_RestoreVertexShaders(void);
void KX_ReleasePixelShaders(void);
void KX_RestorePixelShaders(void);

// Stores a created handle, or shows "Invalid Shader!" with the error's name and leaves 0.
void KX_StoreShaderHandle(HRESULT hr, DWORD handle, uint32_t* field);
