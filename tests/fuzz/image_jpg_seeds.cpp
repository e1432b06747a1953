// Seeds for the JPEG target, written by our JPEG writer at two qualities.
#include <string>

#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  struct Seed {
    int32_t width, height, quality;
  };
  static const Seed kSeeds[] = {{8, 8, 75}, {17, 9, 30}, {3, 21, 95}, {128, 96, 85}};
  for (const Seed& s : kSeeds) {
    kxfuzz::Bytes pixels(size_t(s.width) * size_t(s.height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 5 + i / 7);
    const std::string name = "seed_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".jpg";
    KX_SaveJPG(name.c_str(), s.quality, pixels.data(), s.width, s.height);
  }
}
