// Seeds for the map source target: the test rooms as a map with its
// scripts and pictures where their names put them, written by bspmake's
// map writer and bundled as the target reads them.
#include "BspQuakeMap.h"
#include "bsp_world.h"

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  const std::filesystem::path folder = std::filesystem::current_path() / "rooms.tree";
  std::filesystem::create_directories(folder);
  if (bspmake::WriteRoomsSource(folder)) kxfuzz::SaveSeed("rooms.bundle", bspfuzz::MakeBundle(folder));
  std::filesystem::remove_all(folder);
}
