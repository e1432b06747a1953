// LightWave objects with textures on: clips and surface images are loaded
// from the pictures beside the input, everything the object holds read back.
#include "model_fuzz.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadModelWithTextures(data, size, "in.lwo", KX_LoadLWO);
  return 0;
}
