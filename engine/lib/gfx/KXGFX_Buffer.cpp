/*
 * Resamples a picture of four-byte pixels to a new size, stepping through the source in 16.16
 * fixed point and copying the texel at or just before each position without blending.
 */
#include "KXGFX_Buffer.h"

#include <cstring>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"

KX_API uint8_t* KXGFX_ResizeBuffer32(int32_t newWidth, int32_t newHeight, const uint8_t* pixels, int32_t width,
                                     int32_t height) {
  if (!pixels) {
    KX_LOG("ERROR - Attempt to resize NULL Surface");
    return nullptr;
  }
  if (newWidth < 1 || newHeight < 1 || width < 1 || height < 1) return nullptr;
  auto* out = (uint8_t*)KX_malloc((uint32_t)((size_t)newWidth * (size_t)newHeight * 4));
  if (!out) return nullptr;
  // 16.16 fixed-point steps through the source.
  const uint32_t stepX = (uint32_t)(((uint64_t)width << 16) / (uint32_t)newWidth);
  // The whole part of sy is the source row. Going from 4 rows to 8 gives a step of 32768, so every
  // row is used twice; going to 2 gives 131072, which picks rows 0 and 2.
  const uint32_t stepY = (uint32_t)(((uint64_t)height << 16) / (uint32_t)newHeight);
  auto* dst = (uint32_t*)out;
  uint32_t sy = 0;
  for (int32_t y = 0; y < newHeight; ++y, sy += stepY) {
    const uint32_t row = sy >> 16 < (uint32_t)height ? sy >> 16 : (uint32_t)height - 1;
    const uint8_t* src = pixels + (size_t)row * (size_t)width * 4;
    uint32_t sx = 0;
    for (int32_t x = 0; x < newWidth; ++x, sx += stepX) {
      const uint32_t col = sx >> 16 < (uint32_t)width ? sx >> 16 : (uint32_t)width - 1;
      memcpy(dst++, src + (size_t)col * 4, 4);
    }
  }
  return out;
}
