// 3D Studio files: loaded into an object, everything it holds read back.
#include "model_fuzz.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadModel(data, size, "in.3ds", KX_Load3DS);
  return 0;
}
