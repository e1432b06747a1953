// Seeds for the map source target: the test rooms as a map with its
// scripts and pictures where their names put them, written by bspmake's
// map writer and bundled as the target reads them; and, kept as
// regressions and made here because their bundles are large, a map whose
// records take turns between a picture copied into "leveltex" and a search
// there, which once read that folder again after every copy, and a map
// whose records each name a shader of one long script, which once read the
// script again for every shader.
#include "BspQuakeMap.h"
#include "bsp_world.h"

namespace {

constexpr int32_t kAlternatingPairs = 1000;
constexpr int32_t kShadedRecords = 1000;
constexpr int32_t kShadedBodyLines = 30;

void SaveSource(const char* seed, bool (*write)(const std::filesystem::path&)) {
  const std::filesystem::path folder = std::filesystem::current_path() / "source.tree";
  std::filesystem::create_directories(folder);
  if (write(folder)) kxfuzz::SaveSeed(seed, bspfuzz::MakeBundle(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  SaveSource("rooms.bundle", bspmake::WriteRoomsSource);
  SaveSource("1000-pairs-copied-and-searched-in-leveltex.bundle",
             [](const std::filesystem::path& folder) { return bspmake::WriteAlternatingSource(folder, kAlternatingPairs); });
  SaveSource("1000-shaders-in-one-script.bundle", [](const std::filesystem::path& folder) {
    return bspmake::WriteShadedSource(folder, kShadedRecords, kShadedBodyLines);
  });
}
