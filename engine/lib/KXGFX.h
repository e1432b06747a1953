// 2D drawing toolkit: clip rectangle, colour packing for the back buffer's
// pixel format, and viewport clears.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Screen.h"
#include "KX_Surface.h"

// Per colour channel: its mask (bits shifted down), the bits an 8-bit value
// loses when packed, and its bit position.
struct KX_PixelChannel {
  uint32_t Mask;
  int32_t Loss;
  int32_t Shift;
};

struct KX_PixelFormat {
  int32_t Format;
  KX_PixelChannel Red;
  KX_PixelChannel Green;
  KX_PixelChannel Blue;
};

// The back buffer's packing, filled by KX_FindPixelFormat.
extern KX_PixelFormat KX_BackBufferFormat;

KX_API int32_t KX_FindPixelFormat(KX_Surface* surface);
KX_API void KXGFX_Clip(int16_t left, int16_t top, int16_t right, int16_t bottom);
KX_API void KX_ClearViewportOpt(KX_Viewport* viewport, int32_t flags);

// Draws the text with the built-in 8 x 8 font at (x, y) of the 2D
// destination, locking it around the drawing.
KX_API void KXGFX_OutTextXY(int32_t x, int32_t y, const char* text);
