// Shared pieces of the 2D toolkit: colour packing for the destination, the
// writable box of the 2D destination and the built-in bitmap font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KX_Surface.h"

// The 1,809-byte built-in font (generated at build time).
extern const uint8_t KXGFX_BuiltinFont[1809];

// A colour word (red, green, blue from the top byte down) as a back-buffer pixel.
uint32_t KXGFX_PackColour(uint32_t word);
// Bytes per pixel of the 2D destination's format: 1, 2 or 4, 0 for others.
int32_t KXGFX_DestPixelBytes(void);

// The clip rectangle cut to the destination's size (inclusive); empty when
// right < left or bottom < top.
struct KXGFX_Box {
  int32_t Left, Top, Right, Bottom;
};
KXGFX_Box KXGFX_DestBox(void);

// Writes one pixel of the given size at a point already known to be inside.
inline void KXGFX_PutPixel(uint8_t* row, int32_t x, int32_t bytes, uint32_t pixel) {
  switch (bytes) {
    case 1: row[x] = uint8_t(pixel); break;
    case 2: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel); break;
    default: reinterpret_cast<uint32_t*>(row)[x] = pixel; break;
  }
}

// KXGFX_outchar on a font of size bytes: glyphs reaching past it draw nothing.
int32_t KXGFX_outcharSized(int32_t character, int32_t x, int32_t y, const uint8_t* font, size_t size);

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
