// PCX pictures of one 8-bit plane, run-length packed row by row, with the
// 256-colour palette after the pixels.
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"

using namespace kximg;
using kxp::LE16;
using kxp::PutLE16;

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPlanes = 65;  // header offset of the plane count

// The header every written file starts from; the writer fills in the window
// and the bytes per line.
void DefaultHeader(uint8_t* h) {
  memset(h, 0, kHeaderSize);
  h[0] = 10;  // manufacturer
  h[1] = 5;   // version
  h[2] = 1;   // run-length encoding
  h[3] = 8;   // bits per pixel
  PutLE16(h + 12, 75);
  PutLE16(h + 14, 75);
  h[64] = 0x13;  // reserved
  h[kPlanes] = 1;
}

}  // namespace

bool KX_ReadPCXIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out) {
  *out = {};
  uint8_t h[kHeaderSize];
  if (!ReadExact(file, h, kHeaderSize)) return false;
  // One plane of 8 bits only: the planes of 24-bit files are no indices.
  if (h[0] != 10 || h[3] != 8 || h[kPlanes] != 1) return false;
  const int64_t width = (int64_t)LE16(h + 8) - LE16(h + 4) + 1;
  const int64_t height = (int64_t)LE16(h + 10) - LE16(h + 6) + 1;
  const int64_t bytesPerLine = LE16(h + 66);
  if (!KX_ImageSizeOK(width, height, 1)) return false;
  // A run gives at most 63 bytes for two file bytes: a header promising more
  // rows than the file can hold is refused before anything is allocated.
  if (Remaining(file) / height < 2 * ((bytesPerLine + 62) / 63)) return false;

  const int32_t w = (int32_t)width;
  auto* pixels = (uint8_t*)KX_malloc((uint32_t)(width * height));
  if (!pixels) return false;
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + y * width;
    // Bytes past the picture's width (a padded line) are decoded and dropped,
    // as is the part of a run that would pass the end of the line.
    int64_t x = 0;
    while (x < bytesPerLine) {
      uint8_t c;
      if (!ReadByte(file, &c)) {
        KX_free(pixels);
        return false;
      }
      int64_t count = 1;
      if ((c & 0xC0) == 0xC0) {
        count = c & 0x3F;
        if (!ReadByte(file, &c)) {
          KX_free(pixels);
          return false;
        }
      }
      if (count > bytesPerLine - x) count = bytesPerLine - x;
      for (int64_t i = 0; i < count; ++i, ++x)
        if (x < w) row[x] = c;
    }
  }
  // A file whose palette tail (the marker byte and 256 entries) is cut short
  // is refused, rather than read with part of a palette.
  if (palette) {
    uint8_t marker;
    if (!ReadByte(file, &marker) || !ReadExact(file, palette, 768)) {
      KX_free(pixels);
      return false;
    }
    for (int i = 0; i < 768; ++i) palette[i] >>= 2;
  }
  out->Width = w;
  out->Height = (int32_t)height;
  out->Pixels = pixels;
  return true;
}

bool KX_WritePCXIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette) {
  uint8_t h[kHeaderSize];
  DefaultHeader(h);
  PutLE16(h + 8, (uint32_t)(width - 1));
  PutLE16(h + 10, (uint32_t)(height - 1));
  PutLE16(h + 66, (uint32_t)width);
  if (!WriteAll(out, h, kHeaderSize)) return false;

  std::vector<uint8_t> line;
  line.reserve((size_t)width * 2);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + (size_t)y * (size_t)pitch;
    line.clear();
    int32_t x = 0;
    while (x < width) {
      if (x + 1 < width && row[x] == row[x + 1]) {
        // The run's last byte is left for the next step, which writes it on
        // its own (or starts a new run with it).
        int32_t m = 1;
        while (m < 63 && x + m + 1 < width && row[x + m] == row[x + m + 1]) ++m;
        line.push_back((uint8_t)(0xC0 + m));
        line.push_back(row[x]);
        x += m;
      } else {
        if ((row[x] & 0xC0) == 0xC0) line.push_back(0xC1);
        line.push_back(row[x]);
        ++x;
      }
    }
    if (!WriteAll(out, line.data(), line.size())) return false;
  }
  uint8_t tail[1 + 768];
  tail[0] = 12;
  for (int i = 0; i < 768; ++i) tail[1 + i] = (uint8_t)(palette[i] * 4);
  return WriteAll(out, tail, sizeof(tail));
}

KX_API KX_Surface* KX_LoadPCX(const char* name, uint8_t* palette) {
  return KX_LoadIndexed(name, palette, KX_ReadPCXIndexed);
}

KX_API int32_t KX_SavePCX(const char* name, KX_Surface* surface, const uint8_t* palette) {
  return KX_SaveIndexed(name, surface, palette, KX_WritePCXIndexed);
}
