// Bitmap text of the 2D toolkit: one-bit glyphs drawn pixel by pixel into the
// locked 2D destination, with the built-in 8 x 8 font by default.
#include <algorithm>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXGFX.h"
#include "KXGFX_Internal.h"
#include "KX_Globals.h"
#include "KX_SurfaceInternal.h"

namespace {

constexpr int32_t kGlyphCodes = 128;
constexpr int32_t kTableOffsetAt = 15;
constexpr int32_t kMaxGlyphWidth = 64;

// A signed 16-bit word of the font.
int32_t Read16(const uint8_t* p) { return int16_t(kxp::LE16(p)); }

struct TextState {
  int32_t CursorX;
};
TextState& Text() {
  static TextState state;
  return state;
}

}  // namespace

// The glyph drawing with the font's size known (SIZE_MAX when the caller's
// font is trusted): glyphs whose bytes lie outside draw nothing.
int32_t KXGFX_outcharSized(int32_t character, int32_t x, int32_t y, const uint8_t* font, size_t size) {
  if (character < 0 || character >= kGlyphCodes) return 0;
  if (!font) font = KXGFX_BuiltinFont, size = sizeof KXGFX_BuiltinFont;
  if (size < kTableOffsetAt + 2) return 0;
  const int64_t entry = int64_t(Read16(font + kTableOffsetAt)) + character * 2;
  if (entry < 0 || uint64_t(entry) + 2 > size) return 0;
  const int64_t at = Read16(font + entry);
  if (at < 0 || uint64_t(at) + 4 > size) return 0;
  const int32_t width = std::min<int32_t>(kxp::LE16(font + at), kMaxGlyphWidth);
  const int32_t height = Read16(font + at + 2);
  const int32_t rowBytes = (width + 7) / 8;
  const uint8_t* bits = font + at + 4;
  if (height > 0 && uint64_t(at) + 4 + uint64_t(height) * rowBytes > size) return width;

  const KXGFX_Box box = KXGFX_DestBox();
  const int32_t bytes = KXGFX_DestPixelBytes();
  const int32_t columns = std::min(width, box.Right - x + 1);
  const int32_t rows = std::min(height, box.Bottom - y + 1);
  if (columns < 0 || rows < 0 || !KX_Dest.Bits || !bytes) return width;
  // 8-bit destinations take the destination's own text colours (palette
  // indices); deeper ones the toolkit's colour words packed for the screen.
  const uint32_t fore = bytes == 1 ? KX_Dest.TextForeground : KXGFX_PackColour(KX_Globals.DrawTextForeground);
  const uint32_t back = bytes == 1 ? KX_Dest.TextBackground : KXGFX_PackColour(KX_Globals.DrawTextBackground);
  const int32_t mode = KX_Dest.TextTransparent;
  const int32_t firstColumn = std::max(0, box.Left - x);
  for (int32_t r = std::max(0, box.Top - y); r < rows; ++r) {
    const uint8_t* glyphRow = bits + r * rowBytes;
    uint8_t* to = KX_Dest.Bits + (ptrdiff_t)(y + r) * KX_Dest.Pitch;
    for (int32_t c = firstColumn; c < columns; ++c) {
      const bool set = glyphRow[c >> 3] & (0x80 >> (c & 7));
      if (set && mode != 1) KXGFX_PutPixel(to, x + c, bytes, fore);
      if (!set && mode != 0) KXGFX_PutPixel(to, x + c, bytes, back);
    }
  }
  return width;
}

KX_API int32_t KXGFX_outchar(int32_t character, int32_t x, int32_t y, const uint8_t* font) {
  return KXGFX_outcharSized(character, x, y, font, SIZE_MAX);
}

KX_API void KXGFX_OutTextXY(int32_t x, int32_t y, const char* text) {
  if (!text || !KX_BeginScreen()) return;
  Text().CursorX = x;
  // Each byte is a signed character: those above 127 draw nothing, take no room.
  for (const char* c = text; *c; ++c) Text().CursorX += KXGFX_outchar((signed char)*c, Text().CursorX, y, nullptr);
  KX_EndScreen();
}

KX_API void KXGFX_SetTextForeground(uint32_t colour) {
  KX_Globals.DrawTextForeground = colour;
  SetDestTextForeground(uint8_t(colour));
}

KX_API void KXGFX_SetTextBackground(uint32_t colour) {
  KX_Globals.DrawTextBackground = colour;
  SetDestTextBackground(uint8_t(colour));
}

KX_API void KXGFX_SetTextTransparent(int32_t mode) {
  KX_Globals.DrawTextTransparent = mode;
  SetDestTextTransparent(int16_t(mode));
}
