// Pre-transformed vertices, and a screen rectangle drawn of them.
#pragma once

#include <d3d8.h>

namespace kxtest {

struct TLVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Draws the screen rectangle (x0, y0)-(x1, y1) at depth z as a strip of two
// triangles of pre-transformed vertices of one colour, with texture
// coordinates from (u0, v0) to (u1, v1); gives the device's answer.
HRESULT DrawScreenQuad(IDirect3DDevice8* dev, float x0, float y0, float x1, float y1, DWORD colour = 0xFFFFFFFF,
                       float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

}  // namespace kxtest
