// Seeds for the Truevision target, built byte by byte (we write no TGA):
// raw and run-length files of every depth the reader converts.

#include "fuzz_input.h"
#include <kxp/byte_order.h>

using kxfuzz::Bytes;

namespace {

constexpr uint8_t kRaw = 2, kPacked = 10, kTopDown = 0x20;

Bytes Header(uint8_t type, int width, int height, int depth, uint8_t descriptor) {
  Bytes h(18, 0);
  h[2] = type;
  kxp::PutLE16(&h[12], uint32_t(width));
  kxp::PutLE16(&h[14], uint32_t(height));
  h[16] = uint8_t(depth);
  h[17] = descriptor;
  return h;
}

Bytes Raw(int width, int height, int depth, uint8_t descriptor) {
  Bytes f = Header(kRaw, width, height, depth, descriptor);
  const size_t bytes = size_t(depth == 15 ? 2 : depth / 8) * size_t(width) * size_t(height);
  for (size_t i = 0; i < bytes; ++i) f.push_back(uint8_t(i * 37));
  return f;
}

// One run of 3 equal pixels and one literal packet of the rest.
Bytes Packed(int width, int height, int depth) {
  Bytes f = Header(kPacked, width, height, depth, 0);
  const int bytes = depth / 8, count = width * height;
  f.push_back(0x80 | 2);
  for (int b = 0; b < bytes; ++b) f.push_back(uint8_t(0x40 + b));
  f.push_back(uint8_t(count - 3 - 1));
  for (int i = 0; i < (count - 3) * bytes; ++i) f.push_back(uint8_t(i * 11));
  return f;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("raw24.tga", Raw(5, 3, 24, 0));
  kxfuzz::SaveSeed("raw32_top.tga", Raw(4, 4, 32, kTopDown | 8));
  kxfuzz::SaveSeed("raw16_alpha.tga", Raw(3, 2, 16, 1));
  kxfuzz::SaveSeed("raw15.tga", Raw(2, 2, 15, 0));
  kxfuzz::SaveSeed("packed32.tga", Packed(4, 3, 32));
  kxfuzz::SaveSeed("packed24.tga", Packed(5, 2, 24));
  kxfuzz::SaveSeed("menu.tga", Raw(96, 64, 32, kTopDown | 8));
}
