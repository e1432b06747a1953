// Helpers shared by the image readers and writers.
#include "KX_Image.h"

#include <string>

#include <kxp/paths.h>

#include "KXLIB.h"

// Sizes of zero or less are refused, and both sides are checked before the 64-bit product is
// formed. A total exactly at the byte limit passes.
bool KX_ImageSizeOK(int64_t width, int64_t height, int64_t bytesPerPixel) {
  if (width < 1 || height < 1 || bytesPerPixel < 1) return false;
  if (width > KX_IMAGE_MAX_SIDE || height > KX_IMAGE_MAX_SIDE) return false;
  return width * height * bytesPerPixel <= (int64_t)KX_IMAGE_MAX_BYTES;
}

// Binary mode keeps newline bytes from being expanded on Windows. The caller owns the stream and
// must close it; null means no name or a failed open.
FILE* KX_CreateImageFile(const char* name) {
  if (!name) return nullptr;
  const std::string path = kxp::ResolvePath(name);
  return std::fopen(path.c_str(), "wb");
}

namespace kximg {

int64_t Remaining(const KXLIB_File* file) { return (int64_t)file->Size - file->Position; }

bool ReadExact(KXLIB_File* file, void* destination, int64_t n) {
  if (n < 0) return false;
  if (n == 0) return true;
  // Too long a request fails before a byte is copied, so destination stays untouched although the
  // file position moves.
  if (n > Remaining(file)) {
    KXLIB_fseek(file, 0, 2);
    return false;
  }
  return KXLIB_fread(destination, 1, (int32_t)n, file) == (int32_t)n;
}

bool ReadByte(KXLIB_File* file, uint8_t* value) {
  if (file->Position >= file->Size) return false;
  *value = KXLIB_fgetc(file);
  return true;
}

// An empty block succeeds without reaching fwrite.
bool WriteAll(FILE* out, const void* data, size_t n) {
  return n == 0 || std::fwrite(data, 1, n, out) == n;
}

}  // namespace kximg
