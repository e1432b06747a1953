// Seeds for the D3DX picture target, one of each format the loader reads, of
// a menu picture's size: PNG and TGA from the data writers, JPEG from the
// engine's writer, BMP from its indexed writer and turned into 24 bits, and
// a run-length TGA built here (the writer makes raw ones); also a progressive
// JPEG from libjpeg, whose scans are what a file can repeat.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kxp/byte_order.h>

#include "KX_ImageInternal.h"
#include "datawriters/Canvas.h"
#include "datawriters/JpegFile.h"
#include "datawriters/PngFile.h"
#include "datawriters/TgaFile.h"
#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

constexpr int kWidth = 96, kHeight = 64;

uint8_t Channel(int x, int y, int c) { return uint8_t(x * (3 + c) + y * (5 - c) + (x / 8 + y / 8) % 2 * 90); }

// A 32-bit run-length TGA, top row first: runs where the picture is flat.
Bytes RunLengthTga() {
  Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  b.resize(18);
  kxp::PutLE16(&b[12], kWidth);
  kxp::PutLE16(&b[14], kHeight);
  b[16] = 32;
  b[17] = 0x28;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; x += 16) {
      b.push_back(0x80 | 15);  // 16 pixels of one colour
      for (int c = 0; c < 3; ++c) b.push_back(Channel(x, y, c));
      b.push_back(uint8_t(255 - y));
    }
  return b;
}

// The picture in libjpeg's own progression of scans (our writer makes
// baseline files only).
Bytes ProgressiveJpeg(const Bytes& rgba) {
  return kxdata::LibJpegBytes(
      kWidth, kHeight, 3, JCS_YCbCr,
      [&](int x, int y, int c) { return rgba[(size_t(y) * kWidth + size_t(x)) * 4 + size_t(c)]; }, true, 80);
}

}  // namespace

void KxFuzzMakeSeeds() {
  Bytes rgba(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = Channel(int(i / 4 % kWidth), int(i / 4 / kWidth), int(i % 4));
  const kxdata::Canvas canvas = kxdata::Canvas::FromRgba(rgba.data(), kWidth, kHeight);
  kxfuzz::SaveSeed("picture.png", kxdata::PngBytes(canvas));
  kxfuzz::SaveSeed("picture.tga", kxdata::TgaBytes(canvas));
  kxfuzz::SaveSeed("runs.tga", RunLengthTga());
  KX_SaveJPG("picture.jpg", 80, rgba.data(), kWidth, kHeight);
  kxfuzz::SaveSeed("progressive.jpg", ProgressiveJpeg(rgba));
  Bytes pixels(size_t(kWidth) * kHeight), palette(768);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % kWidth / 6 + i / kWidth / 8 * 16);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7);
  if (FILE* out = KX_CreateImageFile("picture.bmp")) {
    KX_WriteBMPIndexed(out, pixels.data(), kWidth, kWidth, kHeight, palette.data());
    std::fclose(out);
  }
}
