// A compiled program as a device vertex shader.
//
// Least stand-in: the device cannot yet take a shader given as GLSL, so no
// program gets a device shader and every load reports the device's refusal.
#include "cg_internal.h"

namespace kxp::cg {

HRESULT CreateDeviceShader(IDirect3DDevice8* device, const Program& program, DWORD* handle) {
  *handle = 0;
  return D3DERR_NOTAVAILABLE;
}

}  // namespace kxp::cg
