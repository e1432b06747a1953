// Vertex shaders written in GLSL for the Direct3D 8 layer: the door through
// which a shader compiled from another language becomes an ordinary device
// vertex shader (SetVertexShader, SetVertexShaderConstant, DeleteVertexShader).
#pragma once

#include "d3d8.h"

namespace kxp {

// Creates a device vertex shader from declaration tokens (as CreateVertexShader
// reads them) and a GLSL 1.30 text that defines `void kxShaderMain()`, written
// against the names the layer's own shader translation uses:
//   in vec4 v0 ... v15;   input registers, filled per the declaration
//   uniform vec4 c[96];   constant registers
//   vec4 oPos;            clip position in Direct3D's convention (y up, z 0..w)
//   vec4 oD0, oD1;        diffuse and specular colours
//   vec4 oT0 ... oT7;     texture coordinate sets
//   vec4 oFog, oPts;      fog factor and point size, in x
// Names beginning with "kx" are the layer's. D3DERR_INVALIDCALL for a bad
// declaration or a text that does not compile (the compiler's log goes to
// standard error).
HRESULT CreateGlslVertexShader(IDirect3DDevice8* device, const DWORD* declaration, const char* glsl,
                               DWORD* handle);

}  // namespace kxp
