// Seeds for the JPEG target, written by our JPEG writer at two qualities, and
// a progressive one written by libjpeg (our writer makes baseline files), so
// the target starts inside the scans a progressive file repeats.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Progressive(const kxfuzz::Bytes& rgb, int width, int height) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 80, TRUE);
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c.next_scanline) * size_t(width) * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  kxfuzz::Bytes out(mem, mem + size);
  std::free(mem);
  return out;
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
