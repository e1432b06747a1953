// Helpers shared by the image readers and writers.
#include "KX_Image.h"

#include <cstring>
#include <string>

#include <d3d8.h>

#include <direct.h>

#include "KXLIB.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"
#include "KX_Surface.h"

// The sides are held to their own limit before they are multiplied, and the product is taken in 64
// bits.
bool KX_ImageSizeOK(int64_t width, int64_t height, int64_t bytesPerPixel) {
  if (width < 1 || height < 1 || bytesPerPixel < 1) return false;
  if (width > KX_IMAGE_MAX_SIDE || height > KX_IMAGE_MAX_SIDE) return false;
  return width * height * bytesPerPixel <= (int64_t)KX_IMAGE_MAX_BYTES;
}

FILE* KX_CreateImageFile(const char* name) {
  if (!name) return nullptr;
  return kxp::fopen(name, "wb");
}

namespace kximg {

int64_t Remaining(const KXLIB_File* file) { return (int64_t)file->Size - file->Position; }

// Reads all n bytes or reports failure. A request past the end reads nothing and moves to the end,
// so later reads fail as well.
bool ReadExact(KXLIB_File* file, void* destination, int64_t n) {
  if (n < 0) return false;
  if (n == 0) return true;
  if (n > Remaining(file)) {
    KXLIB_fseek(file, 0, SEEK_END);
    return false;
  }
  return KXLIB_fread(destination, 1, (int32_t)n, file) == (int32_t)n;
}

bool ReadByte(KXLIB_File* file, uint8_t* value) {
  // The end is tested first because a byte value leaves no room to signal it.
  if (file->Position >= file->Size) return false;
  *value = KXLIB_fgetc(file);
  return true;
}

bool WriteAll(FILE* out, const void* data, size_t n) {
  return n == 0 || std::fwrite(data, 1, n, out) == n;
}

// readRow gets y in file order and chooses where the row lands in pixels; the BMP reader uses
// height - 1 - y to turn the picture over. The first failing row stops the loop, and out is filled
// in only on success. The size must have been checked beforehand, as the products here are 32-bit.
bool ReadIndexedRows(int32_t width, int32_t height, int64_t rowBytes, KX_IndexedImage* out,
                     const std::function<bool(int32_t y, uint8_t* row, uint8_t* pixels)>& readRow) {
  auto* pixels = (uint8_t*)KX_malloc((uint32_t)width * (uint32_t)height);
  auto* row = (uint8_t*)KX_malloc((uint32_t)rowBytes);
  bool ok = pixels && row;
  for (int32_t y = 0; ok && y < height; ++y) ok = readRow(y, row, pixels);
  if (!ok) {
    KX_free(pixels);
    KX_free(row);
    return false;
  }
  KX_free(row);
  out->Width = width;
  out->Height = height;
  out->Pixels = pixels;
  return true;
}

}  // namespace kximg

// Takes over image->Pixels and frees it whether or not a surface could be made. Rows are copied
// singly because the surface's pitch may be larger than the width.
KX_Surface* KX_SurfaceFromIndexed(KX_IndexedImage* image) {
  KX_Surface* surface = KX_AllocateSurface(image->Width, image->Height, D3DFMT_P8);
  int32_t pitch = 0;
  auto* bits = surface ? (uint8_t*)KX_LockSurface(surface, &pitch) : nullptr;
  if (bits) {
    for (int32_t y = 0; y < image->Height; ++y)
      memcpy(bits + (size_t)y * (size_t)pitch, image->Pixels + (size_t)y * (size_t)image->Width,
             (size_t)image->Width);
    KX_UnlockSurface(surface);
  } else {
    KX_FreeSurface(surface);
    surface = nullptr;
  }
  KX_free(image->Pixels);
  image->Pixels = nullptr;
  return surface;
}

KX_Surface* KX_LoadIndexed(const char* name, uint8_t* palette, KX_IndexedReader reader) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;
  KX_IndexedImage image;
  // The image has no usable contents unless the reader returns true, so ok decides whether it is
  // touched at all.
  const bool ok = reader(file, palette, &image);
  KXLIB_fclose(file);
  return ok ? KX_SurfaceFromIndexed(&image) : nullptr;
}

int32_t KX_SaveIndexed(const char* name, KX_Surface* surface, const uint8_t* palette, KX_IndexedWriter writer) {
  int32_t pitch = 0;
  auto* bits = surface ? (const uint8_t*)KX_LockSurface(surface, &pitch) : nullptr;
  // The surface is locked before the file is created, so one that cannot be locked leaves no empty
  // file behind.
  if (!bits) return 1;
  FILE* out = KX_CreateImageFile(name);
  if (!out) {
    KX_UnlockSurface(surface);
    return 1;
  }
  // Without a palette the picture is written with an all-black one.
  static const uint8_t kBlack[768] = {};
  if (!palette) palette = kBlack;
  // A write that fails (a full disk) is reported like a file that could not
  // be created, never as success.
  bool ok = writer(out, bits, pitch, KX_GetSurfaceWidth(surface), KX_GetSurfaceHeight(surface), palette);
  KX_UnlockSurface(surface);
  // fclose stands first so that it runs even after a failed write. Its result counts too, since
  // buffered data may reach the disk only at this point.
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
