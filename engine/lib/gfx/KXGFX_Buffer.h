// 32-bit pixel buffers of the 2D toolkit: nearest-neighbour resampling.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// A new buffer from the engine allocator of newWidth x newHeight texels
// holding the picture resampled nearest-neighbour; the source stays the
// caller's. Null for a null source (logged) or a size below 1.
KX_API uint8_t* KXGFX_ResizeBuffer32(int32_t newWidth, int32_t newHeight, const uint8_t* pixels, int32_t width,
                                     int32_t height);
