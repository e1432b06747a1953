// Truevision pictures of 15, 16, 24 or 32 bits per pixel, raw or run-length
// packed; colour-mapped files are refused.
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"

using namespace kximg;
using kxp::LE16;

namespace {

constexpr int kHeaderSize = 18;

// One file pixel as red, green, blue, alpha.
void ConvertPixel(const uint8_t* src, int depth, bool alphaBit, uint8_t* dst) {
  switch (depth) {
    case 15:
    case 16: {
      const uint32_t v = LE16(src);
      const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      dst[0] = (uint8_t)(r << 3 | r >> 2);
      dst[1] = (uint8_t)(g << 3 | g >> 2);
      dst[2] = (uint8_t)(b << 3 | b >> 2);
      dst[3] = alphaBit ? ((v & 0x8000) ? 255 : 0) : 255;
      break;
    }
    case 24:
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
      break;
    case 32:
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
      break;
  }
}

}  // namespace

KX_API uint8_t* KX_LoadTGA(const char* name, int32_t* width, int32_t* height) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;
  uint8_t h[kHeaderSize];
  if (!ReadExact(file, h, kHeaderSize)) {
    KXLIB_fclose(file);
    return nullptr;
  }
  const int32_t w = (int32_t)LE16(h + 12);
  const int32_t ht = (int32_t)LE16(h + 14);
  const int depth = h[16];
  const uint8_t descriptor = h[17];
  if (width) *width = w;
  if (height) *height = ht;
  KXLIB_fseek(file, h[0], SEEK_CUR);  // identification field
  if (h[1] != 0 || !KX_ImageSizeOK(w, ht, 4)) {
    KXLIB_fclose(file);
    return nullptr;
  }

  const bool packed = h[2] == 10;
  const int bytes = depth == 15 ? 2 : depth / 8;
  const bool known = depth == 15 || depth == 16 || depth == 24 || depth == 32;
  // A 16-bit pixel's top bit is alpha only when the descriptor says there is
  // one bit of it.
  const bool alphaBit = depth == 16 && (descriptor & 15) == 1;
  const int64_t count = (int64_t)w * ht;
  // The fewest file bytes that can hold the pixels: raw, or one packet
  // header and one pixel for every 128 pixels. Depths without a conversion
  // are refused rather than given as a blank picture.
  const int64_t minimum = packed ? ((count + 127) / 128) * (1 + bytes) : count * bytes;
  if (!known || Remaining(file) < minimum) {
    KXLIB_fclose(file);
    return nullptr;
  }
  auto* pixels = (uint8_t*)KX_malloc((uint32_t)(count * 4));
  if (!pixels) {
    KXLIB_fclose(file);
    return nullptr;
  }

  const bool topDown = (descriptor & 0x20) != 0;
  const bool rightToLeft = (descriptor & 0x10) != 0;
  // Where the i-th pixel of the file goes.
  auto target = [&](int64_t i) {
    const int64_t fy = i / w, fx = i % w;
    const int64_t y = topDown ? fy : ht - 1 - fy;
    const int64_t x = rightToLeft ? w - 1 - fx : fx;
    return pixels + (y * w + x) * 4;
  };

  bool ok = true;
  if (packed) {
    // Packets may run on from one row into the next but never past the
    // picture's last pixel.
    int64_t i = 0;
    while (i < count) {
      uint8_t header;
      uint8_t px[4];
      if (!ReadByte(file, &header)) {
        ok = false;
        break;
      }
      int64_t n = (header & 127) + 1;
      if (n > count - i) n = count - i;
      if (header & 128) {
        if (!ReadExact(file, px, bytes)) {
          ok = false;
          break;
        }
        uint8_t rgba[4];
        ConvertPixel(px, depth, alphaBit, rgba);
        for (int64_t k = 0; k < n; ++k) memcpy(target(i++), rgba, 4);
      } else {
        for (int64_t k = 0; k < n && ok; ++k) {
          ok = ReadExact(file, px, bytes);
          if (ok) ConvertPixel(px, depth, alphaBit, target(i++));
        }
        if (!ok) break;
      }
    }
  } else {
    const uint8_t* src = file->ReadPointer;  // checked above: all pixels are there
    for (int64_t i = 0; i < count; ++i, src += bytes) ConvertPixel(src, depth, alphaBit, target(i));
  }
  KXLIB_fclose(file);
  if (!ok) {
    KX_free(pixels);
    return nullptr;
  }
  return pixels;
}
