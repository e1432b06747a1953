// IFF ILBM and PBM pictures through the palettised decoder.
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "fuzz_input.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadPictureIndexed(data, size, "in.lbm", KX_ReadLBMIndexed);
  return 0;
}
