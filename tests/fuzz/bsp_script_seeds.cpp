// Seeds for the shader script target: the scripts of the test rooms and of
// the demo building.
#include "BspLevels.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  std::vector<bspmake::ShaderScript> scripts = bspmake::RoomsScripts();
  for (const auto& s : bspmake::BuildingScripts()) scripts.push_back(s);
  for (const auto& s : scripts) kxfuzz::SaveSeed(s.file, kxfuzz::Bytes(s.text.begin(), s.text.end()));
}
