// Seeds for the texture-font target, built byte by byte (font.dat has no
// writer of ours): one page of glyphs for the printable codes, and a font
// whose glyphs sit on a page past its page count.
#include <cstring>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

Bytes FontDat(const char* name, uint32_t pages, uint32_t first, uint32_t last, uint32_t glyphPage) {
  Bytes dat(5260, 0);
  std::memcpy(dat.data(), name, std::strlen(name));
  std::memcpy(&dat[128], &pages, 4);
  std::memcpy(&dat[132], &first, 4);
  std::memcpy(&dat[136], &last, 4);
  for (uint32_t code = first; code <= last && code < 256; ++code) {
    const float left = float(code % 16) / 16, top = float(code / 16) / 16;
    const float rect[4] = {left, top, left + 1.0f / 16, top + 1.0f / 16};
    std::memcpy(&dat[140 + code * 20], &glyphPage, 4);
    std::memcpy(&dat[144 + code * 20], rect, 16);
  }
  return dat;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("printable.dat", FontDat("Seed", 1, 32, 126, 0));
  kxfuzz::SaveSeed("farpage.dat", FontDat("Far", 2, 0, 255, 3));
}
