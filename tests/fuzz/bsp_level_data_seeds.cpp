// Seeds for the level data target: the test rooms, the demo building and a
// small generated level, written by the engine's own writer.
#include "KXBSP.h"
#include "BspLevels.h"
#include "fuzz_input.h"

namespace {

void Save(const char* name, const bspmake::LevelBuilder& builder) {
  const KXBSP_Level level = builder.View();
  KXBSP_WriteLevelData(&level, name);
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  Save("rooms.dat", bspmake::RoomsLevel());
  Save("building.dat", bspmake::BuildingLevel());
  Save("generated.dat", bspmake::GeneratedLevel(20, 2));
}
