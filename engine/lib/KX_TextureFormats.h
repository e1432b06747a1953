// Texture pixel formats offered by the device, the choice of format per
// format kind, the conversion of pictures into texels, mip-maps, bump
// textures and normal maps.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"
#include "KX_Surface.h"
#include "KX_Texture.h"

// Base kinds a format kind resolves to.
#define KX_BASE_RGB565 0
#define KX_BASE_RGBA4444 4
#define KX_BASE_PALETTISED 11
#define KX_BASE_L6V5U5 13
#define KX_BASE_X8L8V8U8 14
#define KX_BASE_V8U8 15
#define KX_BASE_RGBA8888 16
// Format kind of the normal map built from a 32-bit height image.
#define KX_KIND_NORMALMAP 17

// Probes the device's texture formats and fills the format slots of
// KX_Globals.
KX_API void KX_FindTextureFormats(void);
// Appends the format to TextureFormats when the device offers it as a
// texture; 1 when appended.
KX_API int32_t KX_ProbeTextureFormat(int32_t format);
// Resolves TextureFormat to a table entry: the device format and the bytes
// per texel, and the base kind as result.
KX_API int32_t KX_ChooseTextureFormat(int32_t* d3dFormat, int32_t* bytesPerTexel);

// Create the DeviceTexture of texture record index. The caller keeps the
// source.
KX_API void KX_ConvertTexture(KX_Surface* surface, uint8_t* palette, int32_t index);
KX_API void KX_ConvertTextureWithAlpha(KX_Surface* colour, KX_Surface* alpha, uint8_t* palette,
                                       int32_t index);
KX_API void KX_ConvertTexture32(uint8_t* pixels, int32_t width, int32_t height, int32_t index);

// Reduced copies, each texel covering a 2^level square block: mode 0 takes
// the block's top-left texel, mode 1 its average.
KX_API KX_Surface* KX_MipMapCreate(KX_Surface* surface, int32_t level, int32_t mode, const uint8_t* palette);
KX_API uint8_t* KX_MipMapCreate32(const uint8_t* pixels, int32_t width, int32_t height, int32_t level,
                                  int32_t mode);

// The index 0-255 of the palette entry nearest to (r, g, b); the first of
// equal distances wins.
KX_API int32_t KX_ClosestColor(int32_t r, int32_t g, int32_t b, const uint8_t* palette);
