// Extension library textures: creation, filling and loading from files.
#pragma once

#include "d3d8.h"
#include "d3dx8math.h"

#define D3DX_DEFAULT ((UINT)-1)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

// Called for each texel with its centre's coordinates (0..1) and the size
// of one texel; writes the colour to pOut (r, g, b, a).
typedef VOID (*LPD3DXFILL2D)(D3DXVECTOR4* pOut, D3DXVECTOR2* pTexCoord, D3DXVECTOR2* pTexelSize, LPVOID pData);

extern "C" {
// Creates a texture, adjusting the size, level count and format to what the
// device can do (D3DX_DEFAULT for width, height or levels: 256 / a full chain).
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE8* ppTexture);

// Fills every level of a texture from the callback.
HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE8 pTexture, LPD3DXFILL2D pFunction, LPVOID pData);

// Loads a BMP, TGA, PNG or JPEG file into a new managed texture with a full
// mip chain. The picture lands 1:1 at the top-left of the texture; when the
// device needs power-of-two sizes the texture is padded, never stretched.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE8* ppTexture);
}
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
