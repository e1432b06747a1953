// LightWave scenes: loaded into a combined object (objects the scene names
// that do not exist take the exit path, caught), everything read back.
#include "KX_SceneFiles.h"
#include "model_fuzz.h"

KXFUZZ_MAX_LEN(16 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadModel(data, size, "in.lws", KX_LoadLWS);
  return 0;
}
