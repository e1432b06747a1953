// Windows bitmaps: the palettised decoder, the 32-bit reader and the depth probe.
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "fuzz_input.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadPictureIndexed(data, size, "in.bmp", KX_ReadBMPIndexed);
  kxfuzz::ReadPicture32(data, size, "in.bmp", KX_LoadBMP32bit);
  KX_GetBMPBitDepth("in.bmp");
  return 0;
}
