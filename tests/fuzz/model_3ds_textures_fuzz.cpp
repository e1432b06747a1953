// 3D Studio files with textures on: the maps the materials name are loaded
// from the pictures beside the input, everything the object holds read back.
#include "model_fuzz.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadModelWithTextures(data, size, "in.3ds", KX_Load3DS);
  return 0;
}
