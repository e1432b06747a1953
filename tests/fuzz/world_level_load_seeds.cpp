// Seeds for the whole-level-load target: the outdoor and the indoor level of
// level_load_world.h, written by the level writer's script reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_input.h"
#include "level_load_world.h"
#include "levelmake/LevelScript.h"

void KxFuzzMakeSeeds() {
  namespace fs = std::filesystem;
  kxfuzz::OpenDeviceOnce();  // the script's pictures are written through the engine
  const fs::path seeds = fs::current_path();
  const fs::path work = seeds.parent_path() / (seeds.filename().string() + ".work");
  std::string error;
  const std::string script = std::string(levelload::kPackages) + levelload::kLevels;
  if (!levelmake::MakeFromScript(script, work, &error)) {
    std::fprintf(stderr, "world_level_load seeds: %s\n", error.c_str());
    std::exit(1);
  }
  fs::current_path(seeds);
  for (const char* level : {"meadow.twl", "hall.twl"}) kxfuzz::SaveSeed(level, kxfuzz::ReadWhole((work / level).string()));
  fs::remove_all(work);
}
