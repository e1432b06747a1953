// A compiled program as a device vertex shader: its declaration and GLSL
// body through the device's door for shaders written in GLSL.
#include "cg_internal.h"

#if __has_include("kxp/d3d_glsl.h")
#include "kxp/d3d_glsl.h"

namespace kxp::cg {

HRESULT CreateDeviceShader(IDirect3DDevice8* device, const Program& program, DWORD* handle) {
  return CreateGlslVertexShader(device, program.declaration.data(), program.body.c_str(), handle);
}

}  // namespace kxp::cg
#else
namespace kxp::cg {

// Least stand-in while the device has no door for GLSL shaders: no program
// gets a device shader, and every load reports the device's refusal.
HRESULT CreateDeviceShader(IDirect3DDevice8*, const Program&, DWORD* handle) {
  *handle = 0;
  return D3DERR_NOTAVAILABLE;
}

}  // namespace kxp::cg
#endif
