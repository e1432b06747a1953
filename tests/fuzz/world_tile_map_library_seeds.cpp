// Seeds for the tile map target inside a library: libraries written by our
// writer in both record forms, holding a map (a checker, and one of an
// earlier version) beside another member.
#include <vector>

#include "KX_NTKInternal.h"
#include "fuzz_input.h"
#include "levelmake/TileMap.h"

using kxfuzz::Bytes;

namespace {

Bytes Map(uint16_t header, int16_t first, int16_t second, const std::vector<int16_t>& entries) {
  return levelmake::TileMapBytes(header, first, second, entries);
}

void SaveLibrary(const char* name, int32_t form, const Bytes& map) {
  const char other[] = "terrain settings";
  const NTK_WriteMember members[] = {{"TERRAIN.LVL", other, sizeof other}, {"MAP1.WMP", map.data(), uint32_t(map.size())}};
  Bytes library;
  if (NTK_EncodeLibrary(library, form, 77, members, 2)) kxfuzz::SaveSeed(name, library);
}

}  // namespace

void KxFuzzMakeSeeds() {
  std::vector<int16_t> checker;
  for (int i = 0; i < 64; ++i) checker.push_back(int16_t(i == 9 ? -1 : (i + i / 8) % 2));
  SaveLibrary("long.lib", NTK_LONG_FORM, Map(0x230F, 8, 8, checker));
  SaveLibrary("short.lib", 0, Map(0x230F, 8, 8, checker));
  SaveLibrary("old.lib", 0, Map(0x230E, 1, 1, {0}));
}
