// A compiled program as a device vertex shader: its declaration and GLSL
// body through the device's door for shaders written in GLSL.
#include "cg_internal.h"

#include "kxp/d3d_glsl.h"

namespace kxp::cg {

HRESULT CreateDeviceShader(IDirect3DDevice8* device, const Program& program, DWORD* handle) {
  return CreateGlslVertexShader(device, program.declaration.data(), program.body.c_str(), handle);
}

}  // namespace kxp::cg
