// Seeds for the map conversion target: the test rooms and a small
// generated level as map files, written by bspmake's map writer.
#include "BspLevels.h"
#include "BspQuakeMap.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxfuzz::SaveSeed("rooms.bsp", bspmake::QuakeMap(bspmake::RoomsLevel()));
  kxfuzz::SaveSeed("generated.bsp", bspmake::QuakeMap(bspmake::GeneratedLevel(20, 2)));
}
