// Indoor-level packages loaded the way the game loads them: the input is a
// bundle of a package and the pictures of its "leveltex" folder (see
// bsp_world.h); the first ".pbs" file is loaded with KXBSP_Load, drawn from
// inside and outside, lit, collided with and freed.
#include "bsp_world.h"

KXFUZZ_MAX_LEN(1024 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bspfuzz::StartOnce();
  const std::vector<bspfuzz::File> files = bspfuzz::Unpack(data, size);
  for (const bspfuzz::File& f : files) {
    if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".pbs") != 0) continue;
    KXBSP_Level* level = KXBSP_Load(f.name.c_str());
    bspfuzz::DrawAndCollide(level);
    KXBSP_Free(level);
    break;
  }
  bspfuzz::Reset();
  return 0;
}
