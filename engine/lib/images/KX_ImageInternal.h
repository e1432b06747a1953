// Inside the image readers and writers: the palettised picture before it
// becomes a surface, the size limit, the decoders and encoders behind the
// exported calls, the file helpers they share and the DDS layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "KX_Image.h"

// A palettised picture before it becomes a surface: Width bytes per row, rows
// top first, from the engine allocator.
struct KX_IndexedImage {
  int32_t Width;
  int32_t Height;
  uint8_t* Pixels;
};

// Largest picture any reader accepts: a side of at most 32768 and at most
// 512 MiB of pixels, so every size computation fits 32 bits.
#define KX_IMAGE_MAX_SIDE 32768
#define KX_IMAGE_MAX_BYTES (512u * 1024u * 1024u)
bool KX_ImageSizeOK(int64_t width, int64_t height, int64_t bytesPerPixel);

// The palettised decoders behind KX_LoadBMP/LBM/PCX. On success the picture
// is in out (the caller frees out->Pixels) and the palette filled; on failure
// nothing is left allocated.
bool KX_ReadBMPIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out);
bool KX_ReadLBMIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out);
bool KX_ReadPCXIndexed(KXLIB_File* file, uint8_t* palette, KX_IndexedImage* out);

// The encoders behind KX_SaveBMP/LBM/PCX: rows of pitch bytes, top first.
// False when a write fails.
bool KX_WriteBMPIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette);
bool KX_WriteLBMIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette);
bool KX_WritePCXIndexed(FILE* out, const uint8_t* pixels, int32_t pitch, int32_t width,
                        int32_t height, const uint8_t* palette);

// Opens a plain file for a writer ("wb"), the name being Windows-shaped.
FILE* KX_CreateImageFile(const char* name);

// Turns a decoded picture into an 8-bit palettised surface; frees the
// picture's pixels in every case. Null when the surface cannot be made.
KX_Surface* KX_SurfaceFromIndexed(KX_IndexedImage* image);

typedef bool (*KX_IndexedReader)(KXLIB_File*, uint8_t*, KX_IndexedImage*);
typedef bool (*KX_IndexedWriter)(FILE*, const uint8_t*, int32_t, int32_t, int32_t, const uint8_t*);
// A palettised reader over a named file, giving a surface or null.
KX_Surface* KX_LoadIndexed(const char* name, uint8_t* palette, KX_IndexedReader reader);
// A writer of a surface's pixels to a new plain file: 0, or 1 when the file
// cannot be created or written or the surface cannot be locked.
int32_t KX_SaveIndexed(const char* name, KX_Surface* surface, const uint8_t* palette, KX_IndexedWriter writer);

// File helpers of the readers and writers.
namespace kximg {

// Bytes left to read in a file of the file layer.
int64_t Remaining(const KXLIB_File* file);
// Reads exactly n bytes; false (and the position at the end) when fewer remain.
bool ReadExact(KXLIB_File* file, void* destination, int64_t n);
// One byte; false at the end of the file.
bool ReadByte(KXLIB_File* file, uint8_t* value);
bool WriteAll(FILE* out, const void* data, size_t n);
// Decodes a palettised picture of width x height row by row through a buffer
// of rowBytes: readRow(y, row, pixels) reads row y into the buffer and puts
// its texels into pixels, or gives false to give up. The picture goes to out
// only when every row is read.
bool ReadIndexedRows(int32_t width, int32_t height, int64_t rowBytes, KX_IndexedImage* out,
                     const std::function<bool(int32_t y, uint8_t* row, uint8_t* pixels)>& readRow);

}  // namespace kximg

// --- DDS files ---

// What the header of an accepted file says, and where each level's data lies.
struct KX_DDSLayout {
  int32_t Width;
  int32_t Height;
  int32_t Levels;
  int32_t Format;         // the device format
  int32_t BytesPerPixel;  // 0 for the block-compressed formats
  int32_t BlockBytes;     // bytes per 4 x 4 block, 0 for uncompressed formats
  int32_t Faces;          // 6 for a cube map, else 1
  size_t DataBytes;       // level data of all faces and levels
};

#define KX_DDS_HEADER_BYTES 128

// Checks the magic, the description and the pixel format, and that the file
// holds every level of every face; false refuses the file.
bool KX_ParseDDS(const uint8_t* data, size_t size, KX_DDSLayout* out);
// Bytes of one level of the file's layout.
size_t KX_DDSLevelBytes(const KX_DDSLayout& layout, int32_t level);
