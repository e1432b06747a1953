// Seeds for the PNG target, written by libpng (the engine writes no PNG):
// one picture in each colour form the reader converts.
#include <png.h>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

Bytes Encode(int width, int height, png_uint_32 format, int step) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * size_t(step));
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("rgba.png", Encode(7, 5, PNG_FORMAT_RGBA, 3));
  kxfuzz::SaveSeed("menu.png", Encode(96, 64, PNG_FORMAT_RGB, 1));
  kxfuzz::SaveSeed("rgb.png", Encode(6, 4, PNG_FORMAT_RGB, 5));
  kxfuzz::SaveSeed("grey.png", Encode(9, 3, PNG_FORMAT_GRAY, 11));
  kxfuzz::SaveSeed("grey_alpha.png", Encode(4, 4, PNG_FORMAT_GA, 17));
  kxfuzz::SaveSeed("rgb16.png", Encode(3, 3, PNG_FORMAT_LINEAR_RGB, 29));
}
