// The engine's texture table.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Texture;
struct IDirect3DSurface8;
struct IDirect3DCubeTexture8;
struct IDirect3DTexture8;

struct KX_UserTexture {
  int32_t InUse;
  char Name[32];
  int32_t Kind;  // 0 render texture, 1 cube map, 2 shadow map
  int32_t TextureIndex;
  int32_t Stage;
  int32_t Width;
  int32_t Height;
  IDirect3DSurface8* DepthSurface;
  IDirect3DCubeTexture8* CubeTexture;
  IDirect3DTexture8* ShadowDepthTexture;
};

struct KX_TextureFormat {
  int32_t D3DFormat;
  int32_t Palettised;
  int32_t RedBits;
  int32_t BlueBits;
  int32_t GreenBits;
  int32_t IndexBits;
  int32_t AlphaBits;
};
