// Windows bitmaps: the palettised and the 32-bit reader, and the 8-bit writer.
// Only uncompressed files are read; rows are stored bottom-up in the file.
#include <algorithm>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"

using namespace kximg;
using kxp::LE16;
using kxp::LE32;
using kxp::PutLE16;
using kxp::PutLE32;

namespace {

// File header and the 40-byte information header, read as one block.
constexpr int kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int kHeaderSize = kFileHeaderSize + (int)kInfoHeaderSize;
constexpr int kQuadBytes = 4;

struct BMPHeader {
  uint32_t dataOffset;
  uint32_t infoSize;    // the information header's own size: 40, 108, 124...
  int32_t width;
  int32_t height;
  int32_t bits;
  uint32_t colorsUsed;  // palette entries in the file; 0 for all of them
};

// Reads the header; false unless it is an uncompressed "BM" bitmap.
bool ReadHeader(KXLIB_File* file, BMPHeader* h) {
  uint8_t raw[kHeaderSize];
  if (!ReadExact(file, raw, kHeaderSize)) return false;
  if (raw[0] != 'B' || raw[1] != 'M') return false;
  if (LE32(raw + 30) != 0) return false;
  h->dataOffset = LE32(raw + 10);
  h->infoSize = LE32(raw + 14);
  h->colorsUsed = LE32(raw + 46);
  h->width = (int32_t)LE32(raw + 18);
  h->height = (int32_t)LE32(raw + 22);
  h->bits = (int32_t)LE16(raw + 28);
  return true;
}

int64_t RoundUp4(int64_t n) { return (n + 3) & ~(int64_t)3; }

// Moves to the pixel data and checks that height rows of rowBytes follow.
bool SeekPixels(KXLIB_File* file, uint32_t offset, int64_t rowBytes, int64_t height) {
  if (offset > (uint32_t)file->Size) return false;
  KXLIB_fseek(file, (int32_t)offset, SEEK_SET);
  return Remaining(file) >= rowBytes * height;
}

}  // namespace

KX_API int32_t KX_GetBMPBitDepth(const char* name) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return 0;
  BMPHeader h;
  const int32_t bits = ReadHeader(file, &h) ? h.bits : 0;
  KXLIB_fclose(file);
  return bits;
}

bool KX_ReadBMPIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out) {
  *out = {};
  // Entries 0 and 1 are black and white whatever the file holds: a 1-bit
  // picture keeps them.
  memset(palette, 0, 6);
  palette[3] = palette[4] = palette[5] = 63;

  BMPHeader h;
  if (!ReadHeader(file, &h)) return false;
  int64_t rowBytes;
  switch (h.bits) {
    case 1: rowBytes = ((int64_t)h.width + 7) / 8; break;
    case 4: rowBytes = (((int64_t)h.width + 7) / 8) * 4; break;
    case 8: rowBytes = h.width; break;
    case 24: rowBytes = (int64_t)h.width * 3; break;
    default: return false;
  }
  if (!KX_ImageSizeOK(h.width, h.height, 1)) return false;
  rowBytes = RoundUp4(rowBytes);

  if (h.bits == 4 || h.bits == 8) {
    // The palette follows the information header, whatever its size, and
    // holds the colours-used count of entries; it never runs into the
    // pixels. Entries the file does not give are black.
    int64_t entries = 1 << h.bits;
    if (h.colorsUsed != 0 && h.colorsUsed < (uint32_t)entries) entries = h.colorsUsed;
    const int64_t start = kFileHeaderSize + (int64_t)std::max(h.infoSize, kInfoHeaderSize);
    if (h.dataOffset > start) entries = std::min<int64_t>(entries, (h.dataOffset - start) / kQuadBytes);
    else entries = 0;
    if (start > file->Size) return false;
    KXLIB_fseek(file, (int32_t)start, SEEK_SET);
    memset(palette, 0, 3 << h.bits);
    uint8_t quad[kQuadBytes * 256];
    if (!ReadExact(file, quad, kQuadBytes * entries)) return false;
    for (int i = 0; i < entries; ++i) {
      palette[i * 3 + 0] = quad[i * 4 + 2] >> 2;
      palette[i * 3 + 1] = quad[i * 4 + 1] >> 2;
      palette[i * 3 + 2] = quad[i * 4 + 0] >> 2;
    }
  } else if (h.bits == 24) {
    // True-colour pixels become grey levels, so the palette is a grey ramp.
    for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (uint8_t)(i >> 2);
  }

  if (!SeekPixels(file, h.dataOffset, rowBytes, h.height)) return false;
  const int32_t w = h.width;
  return ReadIndexedRows(w, h.height, rowBytes, out, [&](int32_t y, uint8_t* row, uint8_t* pixels) {
    if (!ReadExact(file, row, rowBytes)) return false;
    uint8_t* dst = pixels + (size_t)(h.height - 1 - y) * (size_t)w;
    switch (h.bits) {
      case 1:
        for (int32_t x = 0; x < w; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int32_t x = 0; x < w; ++x) dst[x] = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
        break;
      case 8:
        memcpy(dst, row, (size_t)w);
        break;
      case 24:
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = row + x * 3;
          dst[x] = (uint8_t)(30 * p[2] / 100 + 59 * p[1] / 100 + 11 * p[0] / 100);
        }
        break;
    }
    return true;
  });
}

KX_API uint8_t* KX_LoadBMP32bit(const char* name, int32_t* width, int32_t* height) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;
  BMPHeader h;
  if (!ReadHeader(file, &h)) {
    KXLIB_fclose(file);
    return nullptr;
  }
  if (width) *width = h.width;
  if (height) *height = h.height;
  const int bytes = h.bits / 8;
  // Only 24- and 32-bit pictures are read here; anything else is a failure
  // rather than a black picture.
  if ((h.bits != 24 && h.bits != 32) || !KX_ImageSizeOK(h.width, h.height, 4)) {
    KXLIB_fclose(file);
    return nullptr;
  }
  const int64_t rowBytes = h.bits == 24 ? RoundUp4((int64_t)h.width * 3) : (int64_t)h.width * 4;
  // The pixels start at the header's data offset, as for the palettised
  // reader, not right after the 54 header bytes: a longer information header
  // or a palette may come between.
  if (!SeekPixels(file, h.dataOffset, rowBytes, h.height)) {
    KXLIB_fclose(file);
    return nullptr;
  }
  const size_t w = (size_t)h.width;
  auto* pixels = (uint8_t*)KX_malloc((uint32_t)(w * (size_t)h.height * 4));
  if (!pixels) {
    KXLIB_fclose(file);
    return nullptr;
  }
  // The whole file is in memory: read the rows in place.
  const uint8_t* base = file->ReadPointer;
  for (int32_t y = 0; y < h.height; ++y) {
    const uint8_t* src = base + (size_t)y * (size_t)rowBytes;
    uint8_t* dst = pixels + (size_t)(h.height - 1 - y) * w * 4;
    for (size_t x = 0; x < w; ++x, src += bytes, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = bytes == 4 ? src[3] : 255;
    }
  }
  KXLIB_fclose(file);
  return pixels;
}

bool KX_WriteBMPIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette) {
  const uint32_t rowBytes = (uint32_t)RoundUp4(width);
  uint8_t header[kHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLE32(header + 2, 1078 + rowBytes * (uint32_t)height);
  PutLE32(header + 10, 1078);
  PutLE32(header + 14, 40);
  PutLE32(header + 18, (uint32_t)width);
  PutLE32(header + 22, (uint32_t)height);
  PutLE16(header + 26, 1);
  PutLE16(header + 28, 8);
  PutLE32(header + 34, (uint32_t)width * (uint32_t)height);
  if (!WriteAll(out, header, sizeof(header))) return false;

  uint8_t quads[256 * 4];
  for (int i = 0; i < 256; ++i) {
    quads[i * 4 + 0] = (uint8_t)(palette[i * 3 + 2] * 4);
    quads[i * 4 + 1] = (uint8_t)(palette[i * 3 + 1] * 4);
    quads[i * 4 + 2] = (uint8_t)(palette[i * 3 + 0] * 4);
    quads[i * 4 + 3] = 0;
  }
  if (!WriteAll(out, quads, sizeof(quads))) return false;

  static const uint8_t kPad[4] = {};
  for (int32_t y = height - 1; y >= 0; --y) {
    if (!WriteAll(out, pixels + (size_t)y * (size_t)pitch, (size_t)width)) return false;
    if (!WriteAll(out, kPad, rowBytes - (uint32_t)width)) return false;
  }
  return true;
}

KX_API KX_Surface* KX_LoadBMP(const char* name, uint8_t* palette) {
  // Callers must pass a palette; a missing one is not written to.
  uint8_t scratch[768];
  return KX_LoadIndexed(name, palette ? palette : scratch, KX_ReadBMPIndexed);
}

KX_API int32_t KX_SaveBMP(const char* name, KX_Surface* surface, const uint8_t* palette) {
  return KX_SaveIndexed(name, surface, palette, KX_WriteBMPIndexed);
}
