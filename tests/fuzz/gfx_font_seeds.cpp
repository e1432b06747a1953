// Seeds for the bitmap-font target: the built-in font as the engine holds it,
// and a small font of one wide glyph written byte by byte.
#include "KXGFX_Internal.h"
#include "fuzz_input.h"

using kxfuzz::Bytes;

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("builtin.fnt", Bytes(KXGFX_BuiltinFont, KXGFX_BuiltinFont + sizeof KXGFX_BuiltinFont));
  // Table at 17, every code pointing at one 12 x 3 glyph at 273.
  Bytes wide(17 + 256 + 4 + 6, 0);
  wide[15] = 17;
  for (int c = 0; c < 128; ++c) wide[17 + c * 2] = 273 & 0xFF, wide[18 + c * 2] = 273 >> 8;
  wide[273] = 12;
  wide[275] = 3;
  for (int i = 0; i < 6; ++i) wide[277 + i] = uint8_t(0xA5 + i);
  kxfuzz::SaveSeed("wide.fnt", wide);
}
