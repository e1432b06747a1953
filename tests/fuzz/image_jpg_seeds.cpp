// Seeds for the JPEG target, written by our JPEG writer at two qualities, and
// a progressive one written by libjpeg (our writer makes baseline files), so
// the target starts inside the scans a progressive file repeats.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datawriters/JpegFile.h"
#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Progressive(const kxfuzz::Bytes& rgb, int width, int height) {
  return kxdata::LibJpegBytes(
      width, height, 3, JCS_YCbCr,
      [&](int x, int y, int c) { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }, true, 80);
}

}  // namespace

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
  constexpr int kWidth = 40, kHeight = 24;
  kxfuzz::Bytes rgb(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 11);
  kxfuzz::SaveSeed("progressive_40x24.jpg", Progressive(rgb, kWidth, kHeight));
}
