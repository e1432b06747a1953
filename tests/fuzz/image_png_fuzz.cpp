// PNG pictures through the 32-bit reader.
#include "KX_Image.h"
#include "fuzz_input.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadPicture32(data, size, "in.png", KX_LoadPNG);
  return 0;
}
