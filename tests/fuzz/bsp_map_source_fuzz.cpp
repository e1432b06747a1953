// BSP map files converted with their source tree present, as a tool runs
// the converter: the input is a bundle of a map ("maps/<name>.bsp"), its
// scripts and its pictures (see bsp_world.h). The first ".bsp" file is
// converted; the level the conversion gives is drawn and collided with,
// then the package it wrote is loaded back, with the pictures it copied
// into "leveltex", drawn and collided with the same way.
#include "bsp_world.h"

KXFUZZ_MAX_LEN(1024 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bspfuzz::StartOnce();
  const std::vector<bspfuzz::File> files = bspfuzz::Unpack(data, size);
  for (const bspfuzz::File& f : files) {
    if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".bsp") != 0) continue;
    KXBSP_Level* converted = KXBSP_Convert(f.name.c_str(), "out.pbs", "fz");
    const bool wrote = converted != nullptr;
    bspfuzz::DrawAndCollide(converted);
    KXBSP_Free(converted);
    if (wrote) {
      KX_GoStartPath();
      KXBSP_Level* loaded = KXBSP_Load("out.pbs");
      bspfuzz::DrawAndCollide(loaded);
      KXBSP_Free(loaded);
    }
    break;
  }
  bspfuzz::Reset();
  return 0;
}
