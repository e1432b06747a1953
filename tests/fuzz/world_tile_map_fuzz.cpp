// Tile map files: read as a plain file with the exit of a broken map turned
// into a null answer, then every entry read back.
#include "KX_Memory.h"
#include "KX_TerrainInternal.h"
#include "fuzz_input.h"

namespace {

// A broken map ends the game's process; here the reader is told to go on
// and must then clean up and give null.
void KeepRunning(int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KX_SetTileMapExit(KeepRunning);
  const std::string file = kxfuzz::InputFile(data, size, "in.wmp");
  int32_t entries = 0;
  int16_t* map = KX_ReadTileMapCounted(file.c_str(), &entries);
  if (map) {
    volatile uint32_t sum = kxfuzz::Touch(map, size_t(entries) * 2);
    (void)sum;
    KX_free(map);
  }
  return 0;
}
