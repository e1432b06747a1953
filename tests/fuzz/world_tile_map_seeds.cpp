// Seeds for the tile map target, written byte by byte in the map format (the
// engine reads maps but writes none): a 1 x 1 map, a small checker with an
// undrawn entry, and a map of an earlier version.
#include <vector>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

Bytes Map(uint16_t header, int16_t first, int16_t second, const std::vector<int16_t>& entries) {
  Bytes b;
  auto word = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  word(header), word(uint16_t(first)), word(uint16_t(second));
  for (int16_t e : entries) word(uint16_t(e));
  return b;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("one.wmp", Map(0x230F, 1, 1, {3}));
  std::vector<int16_t> checker;
  for (int i = 0; i < 16; ++i) checker.push_back(int16_t(i == 5 ? -1 : (i + i / 4) % 2));
  kxfuzz::SaveSeed("checker.wmp", Map(0x230F, 4, 4, checker));
  kxfuzz::SaveSeed("old.wmp", Map(0x230E, 1, 1, {0}));
}
