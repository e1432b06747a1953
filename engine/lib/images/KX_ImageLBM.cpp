// IFF pictures: planar "ILBM" and chunky "PBM " forms are read; the writer
// always makes a chunky picture with ByteRun1-packed rows.
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"

using namespace kximg;
using kxp::BE16;
using kxp::BE32;
using kxp::PutBE16;
using kxp::PutBE32;

namespace {

bool SameId(const uint8_t* p, const char* id) { return memcmp(p, id, 4) == 0; }

// Fills n bytes of one row from a ByteRun1 stream. A run that would pass the
// row's end is read whole but only its part within the row is kept. False
// when the file ends first.
bool UnpackByteRun1(KXLIB_File* file, uint8_t* row, int64_t n) {
  int64_t filled = 0;
  while (filled < n) {
    uint8_t control;
    if (!ReadByte(file, &control)) return false;
    const int8_t c = (int8_t)control;
    if (c >= 0) {
      const int64_t count = c + 1;
      const int64_t keep = count < n - filled ? count : n - filled;
      if (!ReadExact(file, row + filled, keep)) return false;
      if (count > keep) {
        if (Remaining(file) < count - keep) return false;
        KXLIB_fseek(file, (int32_t)(count - keep), SEEK_CUR);
      }
      filled += keep;
    } else if (c != -128) {
      uint8_t value;
      if (!ReadByte(file, &value)) return false;
      const int64_t count = -c + 1;
      const int64_t keep = count < n - filled ? count : n - filled;
      memset(row + filled, value, (size_t)keep);
      filled += keep;
    }
  }
  return true;
}

struct BitmapHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t planes = 0;
  int32_t compression = 0;
  bool seen = false;
};

bool DecodeBody(KXLIB_File* file, bool ilbm, const BitmapHeader& bmhd, KX_IndexedImage* out) {
  if (!bmhd.seen || !KX_ImageSizeOK(bmhd.width, bmhd.height, 1)) return false;
  const int64_t planeRow = 2 * (((int64_t)bmhd.width + 15) / 16);
  const int64_t rowLength = ilbm ? planeRow * bmhd.planes : bmhd.width;
  if (rowLength < 1) return false;
  const bool planar = ilbm || bmhd.planes < 8;
  // Fewest file bytes the rows can come from: raw rows, or packed runs of at
  // most 128 bytes per two file bytes. A header that promises more than the
  // file can hold is refused before anything is allocated.
  const int64_t minimum = bmhd.compression ? 2 * ((rowLength + 127) / 128) : rowLength;
  if (Remaining(file) / bmhd.height < minimum) return false;

  // Planar rows are read plane by plane; the buffer holds every plane the
  // pixel bits are taken from even when the row itself is shorter.
  const int32_t bitPlanes = bmhd.planes < 8 ? bmhd.planes : 8;
  int64_t bufferLength = rowLength;
  if (planar && planeRow * bitPlanes > bufferLength) bufferLength = planeRow * bitPlanes;
  const int32_t w = bmhd.width;
  return ReadIndexedRows(w, bmhd.height, bufferLength, out, [&](int32_t y, uint8_t* row, uint8_t* pixels) {
    const bool ok = bmhd.compression ? UnpackByteRun1(file, row, rowLength)
                                     : ReadExact(file, row, rowLength);
    if (!ok) return false;
    uint8_t* dst = pixels + (size_t)y * (size_t)w;
    if (planar) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t value = 0;
        const uint8_t mask = (uint8_t)(0x80 >> (x & 7));
        for (int32_t p = 0; p < bitPlanes; ++p)
          if (row[p * planeRow + (x >> 3)] & mask) value |= (uint8_t)(1 << p);
        dst[x] = value;
      }
    } else {
      memcpy(dst, row, (size_t)w);
    }
    return true;
  });
}

}  // namespace

bool KX_ReadLBMIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out) {
  *out = {};
  uint8_t head[12];
  if (!ReadExact(file, head, 12)) return false;
  if (!SameId(head, "FORM") && !SameId(head, "LIST") && !SameId(head, "CAT ")) return false;
  const bool ilbm = SameId(head + 8, "ILBM");

  BitmapHeader bmhd;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadExact(file, chunk, 8)) return false;  // no BODY
    const int64_t size = BE32(chunk + 4);
    const int64_t padded = size + (size & 1);
    const int64_t start = file->Position;
    if (SameId(chunk, "BODY")) return DecodeBody(file, ilbm, bmhd, out);
    if (SameId(chunk, "BMHD")) {
      uint8_t b[20];
      if (!ReadExact(file, b, 20)) return false;
      bmhd.width = (int32_t)BE16(b);
      bmhd.height = (int32_t)BE16(b + 2);
      bmhd.planes = b[8];
      bmhd.compression = b[10];
      bmhd.seen = true;
    } else if (SameId(chunk, "CMAP")) {
      const int64_t n = size < 768 ? size : 768;
      if (!ReadExact(file, palette, n)) return false;
      for (int i = 0; i < 768; ++i) palette[i] >>= 2;
    }
    if (start + padded > file->Size) return false;
    KXLIB_fseek(file, (int32_t)(start + padded), SEEK_SET);
  }
}

bool KX_WriteLBMIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette) {
  std::vector<uint8_t> file;
  auto put = [&file](const void* data, size_t n) {
    file.insert(file.end(), (const uint8_t*)data, (const uint8_t*)data + n);
  };
  uint8_t field[4];
  put("FORM", 4);
  put("\0\0\0\0", 4);  // filled in at the end
  put("PBM ", 4);

  put("BMHD", 4);
  PutBE32(field, 20);
  put(field, 4);
  uint8_t bmhd[20] = {};
  PutBE16(bmhd, (uint32_t)width);
  PutBE16(bmhd + 2, (uint32_t)height);
  bmhd[8] = 8;   // planes
  bmhd[10] = 1;  // ByteRun1
  PutBE16(bmhd + 16, (uint32_t)width);
  PutBE16(bmhd + 18, (uint32_t)height);
  put(bmhd, 20);

  put("CMAP", 4);
  PutBE32(field, 768);
  put(field, 4);
  for (int i = 0; i < 768; ++i) file.push_back((uint8_t)(palette[i] * 4));

  put("BODY", 4);
  const size_t bodySizeAt = file.size();
  put("\0\0\0\0", 4);
  const size_t bodyStart = file.size();

  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + (size_t)y * (size_t)pitch;
    const size_t rowStart = file.size();
    uint8_t literals[127];
    int n = 0;
    auto flush = [&] {
      if (n == 0) return;
      file.push_back((uint8_t)(n - 1));
      put(literals, (size_t)n);
      n = 0;
    };
    int32_t x = 0;
    while (x < width) {
      if (x + 1 < width && row[x] == row[x + 1]) {
        flush();
        int32_t repeats = 1;
        while (repeats < 127 && x + repeats + 1 < width && row[x + repeats + 1] == row[x]) ++repeats;
        file.push_back((uint8_t)(int8_t)-repeats);
        file.push_back(row[x]);
        x += repeats + 1;
      } else {
        literals[n++] = row[x++];
        if (n == 127) flush();
      }
    }
    flush();
    if ((file.size() - rowStart) & 1) file.push_back(0x80);  // -128: no operation
  }
  const size_t bodySize = file.size() - bodyStart;
  if (file.size() & 1) file.push_back(0);
  PutBE32(file.data() + bodySizeAt, (uint32_t)bodySize);
  PutBE32(file.data() + 4, (uint32_t)(file.size() - 8));
  return WriteAll(out, file.data(), file.size());
}

KX_API KX_Surface* KX_LoadLBM(const char* name, uint8_t* palette) {
  // Callers must pass a palette; a missing one is not written to.
  uint8_t scratch[768];
  return KX_LoadIndexed(name, palette ? palette : scratch, KX_ReadLBMIndexed);
}

KX_API int32_t KX_SaveLBM(const char* name, KX_Surface* surface, const uint8_t* palette) {
  return KX_SaveIndexed(name, surface, palette, KX_WriteLBMIndexed);
}
