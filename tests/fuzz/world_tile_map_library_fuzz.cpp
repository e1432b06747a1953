// Tile maps inside an older-format library: the input is the library,
// opened as the world's level readers open it, and the map read from it as
// a member (its size the member's, not the file's), every entry read back.
#include "KXLIB.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_TerrainInternal.h"
#include "fuzz_input.h"

namespace {

void KeepRunning(int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KX_SetTileMapExit(KeepRunning);
  const std::string file = kxfuzz::InputFile(data, size, "in.lib");
  if (!KXLIB_DefaultOpenLibrary(file.c_str())) return 0;
  int32_t entries = 0;
  if (int16_t* map = KX_ReadTileMapCounted("map1.wmp", &entries)) {
    volatile uint32_t sum = kxfuzz::Touch(map, size_t(entries) * 2);
    (void)sum;
    KX_free(map);
  }
  KXLIB_DefaultCloseLibrary();
  return 0;
}
