// Inside the texture formats: the device texture makers behind the
// converters, the mip-map and texel converters over plain rows, and the
// bump mip-map switch.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_TextureFormats.h"

// While set, 8-bit mip-maps average the palette's red component into a
// height instead of matching a palette colour (bump textures).
extern int32_t BumpMipMode;

// Device texture makers behind the converters; each gives the new texture or
// null after a fatal error that a registered handler returned from.
IDirect3DTexture8* KX_CreateTextureFromSurface(KX_Surface* surface, const uint8_t* palette, int32_t index);
IDirect3DTexture8* KX_CreateTextureWithAlpha(KX_Surface* colour, KX_Surface* alpha, const uint8_t* palette,
                                             int32_t index);
IDirect3DTexture8* KX_CreateTexture32(const uint8_t* pixels, int32_t width, int32_t height);
IDirect3DTexture8* KX_CreateBumpTexture(KX_Surface* heights, const uint8_t* palette, int32_t kind);
IDirect3DTexture8* KX_CreateNormalMap(const uint8_t* pixels, int32_t width, int32_t height);

// Mip levels of a new texture of that size (MipMapLevels of KX_Settings, or
// from the size when it is -1).
int32_t KX_MipMapLevelCount(int32_t width, int32_t height);

// The format entry's texel size in bytes as the device lays it out.
int32_t KX_FormatBytesPerTexel(int32_t d3dFormat);
// One texel packed into the entry's layout: each 8-bit component cut to the
// entry's bit count and placed as the device format defines.
uint32_t KX_PackTexel(const KX_TextureFormat& format, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

// The 8-bit reduction on plain rows; the target is width >> level by
// height >> level.
void KX_MipMapBits(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, uint8_t* target,
                   int32_t targetPitch, int32_t level, int32_t mode, const uint8_t* palette);

// Row converters into a locked level of bytesPerTexel (KX_FormatBytesPerTexel)
// texels. kind is the format kind in force (1 spreads colours into
// transparent neighbours).
void KX_ConvertBits8(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                     const uint8_t* palette, int32_t kind, const KX_TextureFormat& format, uint8_t* target,
                     int32_t targetPitch);
void KX_ConvertBitsWithAlpha(const uint8_t* colour, int32_t colourPitch, const uint8_t* alpha,
                             int32_t alphaPitch, int32_t width, int32_t height, const uint8_t* palette,
                             const KX_TextureFormat& format, uint8_t* target, int32_t targetPitch);
void KX_ConvertBits32(const uint8_t* pixels, int32_t sourcePitch, int32_t width, int32_t height,
                      const KX_TextureFormat& format, uint8_t* target, int32_t targetPitch);
// Bump texels of a D3DFMT_V8U8, D3DFMT_L6V5U5 or D3DFMT_X8L8V8U8 level from
// heights 0-63.
void KX_BumpBits(const uint8_t* heights, int32_t heightPitch, int32_t width, int32_t height, int32_t d3dFormat,
                 uint8_t* target, int32_t targetPitch);
// D3DFMT_A8R8G8B8 normal-map texels from a 32-bit height image.
void KX_NormalMapBits(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* target,
                      int32_t targetPitch);
