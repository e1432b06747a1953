// bspmake: writes indoor level packages with their "leveltex" pictures, map
// files with their source trees, and converts map files into packages.
//   bspmake FOLDER rooms|building
//   bspmake FOLDER demo             (the building as the game reads it: FOLDER/Data, FOLDER/leveltex)
//   bspmake FOLDER generated FACES SHADERS
//   bspmake FOLDER halls ROOMS
//   bspmake FOLDER map rooms        (maps/rooms.bsp, its scripts and pictures)
//   bspmake convert MAP ARCHIVE ID  (run in the map's source tree)
#include <cstdio>
#include <cstdlib>
#include <string>

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "BspLevels.h"
#include "BspQuakeMap.h"
#include "../ToolDevice.h"

namespace {

constexpr int32_t kTableSize = 256;

int Usage() {
  std::fprintf(stderr,
               "usage: bspmake FOLDER rooms|building|demo\n       bspmake FOLDER generated FACES SHADERS\n"
               "       bspmake FOLDER halls ROOMS\n       bspmake FOLDER map rooms\n"
               "       bspmake convert MAP ARCHIVE ID\n");
  return 2;
}

// The converter runs in the current folder, the map's source tree, which
// is also the start folder.
int Convert(const char* map, const char* archive, const char* id) {
  if (!OpenDevice()) {
    std::fprintf(stderr, "bspmake: no device for the conversion\n");
    return 1;
  }
  KX_InitPath(nullptr);
  KX_AllocTextures(kTableSize);
  KX_AllocMaterials(kTableSize);
  KXBSP_Level* level = KXBSP_Convert(map, archive, id);
  const bool ok = level != nullptr;
  KXBSP_Free(level);
  KXBSP_CloseEngine();
  KX_DeleteAllTextures();
  KX_DeleteAllMaterials();
  CloseDevice();
  if (!ok) std::fprintf(stderr, "bspmake: %s not converted\n", map);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "convert") return Convert(argv[2], argv[3], argv[4]);
  if (argc < 3) return Usage();
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  const std::string what = argv[2];
  bool ok = false;
  if (what == "generated" && argc == 5) {
    ok = bspmake::WriteGenerated(folder, std::atoi(argv[3]), std::atoi(argv[4]));
  } else if ((what == "rooms" || what == "building" || what == "demo" || what == "halls" || what == "map") && argc <= 4) {
    if (!OpenDevice()) {
      std::fprintf(stderr, "bspmake: no device for the picture writers\n");
      return 1;
    }
    if (what == "rooms")
      ok = bspmake::WriteRooms(folder);
    else if (what == "building")
      ok = bspmake::WriteBuilding(folder);
    else if (what == "demo")
      ok = bspmake::WriteDemoBuilding(folder);
    else if (what == "halls")
      ok = argc == 4 && bspmake::WriteHalls(folder, std::atoi(argv[3]));
    else
      ok = argc == 4 && std::string(argv[3]) == "rooms" && bspmake::WriteRoomsSource(folder);
    CloseDevice();
  } else {
    return Usage();
  }
  if (!ok) std::fprintf(stderr, "bspmake: %s not written\n", what.c_str());
  return ok ? 0 : 1;
}
