// Level light files: read into the engine's light list, whose every light
// set must lie inside what was allocated.
#include <cstdlib>

#include "GameMgr.h"
#include "KX_Light.h"
#include "TW_Engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();  // the engine's free gives nothing back before it
  const std::string file = kxfuzz::InputFile(data, size, "in.lgt");
  GameMgr::ReadLightsFile(file);
  if (EngineLights.NumUsed < 0 || EngineLights.NumUsed > EngineLights.NumAllocated) std::abort();
  KX_FreeLights(&EngineLights);
  return 0;
}
