/*
 * Draws straight from an array on the stack through DrawPrimitiveUP, so no vertex buffer is
 * needed.
 */
#include "screen_quad.h"

namespace kxtest {

HRESULT DrawScreenQuad(IDirect3DDevice8* dev, float x0, float y0, float x1, float y1, DWORD colour, float z,
                       float u0, float v0, float u1, float v1) {
  // Rows zigzag, so triangles 0-1-2 and 1-2-3 share the diagonal.
  const TLVertex v[4] = {{x0, y0, z, 1, colour, u0, v0},
                         {x1, y0, z, 1, colour, u1, v0},
                         {x0, y1, z, 1, colour, u0, v1},
                         {x1, y1, z, 1, colour, u1, v1}};
  dev->SetVertexShader(kTLFvf);
  return dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
}

}  // namespace kxtest
