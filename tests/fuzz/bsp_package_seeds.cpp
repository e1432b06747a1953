// Seeds for the package target: the test rooms and the demo building, each
// a package with its "leveltex" pictures, written by bspmake's writers and
// bundled as the target reads them.
#include "BspLevels.h"
#include "bsp_world.h"

namespace {

void Save(const char* name, bool (*write)(const std::filesystem::path&)) {
  const std::filesystem::path folder = std::filesystem::current_path() / (std::string(name) + ".tree");
  std::filesystem::create_directories(folder);
  if (write(folder)) kxfuzz::SaveSeed(name, bspfuzz::MakeBundle(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();  // the bump maps' PCX writer
  Save("rooms.bundle", bspmake::WriteRooms);
  Save("building.bundle", bspmake::WriteBuilding);
}
