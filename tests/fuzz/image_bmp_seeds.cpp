// Seeds for the bitmap target: 8-bit files from our writer, and one of them
// turned into 24- and 32-bit files (we write no true-colour BMP).
#include "KX_ImageInternal.h"
#include <kxp/byte_order.h>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

// The 8-bit file's header with the depth changed and true-colour rows.
Bytes TrueColour(const Bytes& indexed, int32_t width, int32_t height, int bits) {
  Bytes out(indexed.begin(), indexed.begin() + 54);
  kxp::PutLE32(out.data() + 10, 54);
  kxp::PutLE16(out.data() + 28, uint32_t(bits));
  const size_t rowBytes = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
  for (int32_t y = 0; y < height; ++y)
    for (size_t x = 0; x < rowBytes; ++x) out.push_back(uint8_t(x * 13 + size_t(y)));
  return out;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveIndexedSeeds("bmp", KX_WriteBMPIndexed);
  const Bytes indexed = kxfuzz::ReadWhole("seed_5x3.bmp");
  kxfuzz::SaveSeed("rgb_5x3.bmp", TrueColour(indexed, 5, 3, 24));
  kxfuzz::SaveSeed("rgba_5x3.bmp", TrueColour(indexed, 5, 3, 32));
}
