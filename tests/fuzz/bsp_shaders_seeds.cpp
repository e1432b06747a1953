// Seeds for the parsed shader target: the shaders of the test rooms and of
// the demo building, parsed from their scripts and written by the engine's
// own writer.
#include <filesystem>
#include <fstream>

#include "KXBSP.h"
#include "BspLevels.h"
#include "fuzz_input.h"

namespace {

void Save(const char* name, const std::vector<bspmake::ShaderScript>& scripts) {
  namespace fs = std::filesystem;
  fs::create_directories("work/scripts");
  for (const auto& s : scripts) std::ofstream(fs::path("work/scripts") / s.file, std::ios::binary) << s.text;
  fs::current_path("work");
  KXBSP_ScanShaderScripts();
  fs::current_path("scripts");
  for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i) KXBSP_ParseShader(i);
  fs::current_path("../..");
  KXBSP_WriteShaders(name);
  KXBSP_CloseEngine();
  fs::remove_all("work");
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  Save("rooms.dat", bspmake::RoomsScripts());
  Save("building.dat", bspmake::BuildingScripts());
}
