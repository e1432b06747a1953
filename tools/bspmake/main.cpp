// bspmake: writes indoor level packages with their "leveltex" pictures, map
// files with their source trees, and converts map files into packages.
//   bspmake FOLDER rooms|building
//   bspmake FOLDER demo             (the building as the game reads it: FOLDER/Data, FOLDER/leveltex)
//   bspmake FOLDER generated FACES SHADERS  (FACES 1-200000, SHADERS 1-4096)
//   bspmake FOLDER halls ROOMS               (ROOMS 2-4096)
//   bspmake FOLDER map rooms        (maps/rooms.bsp, its scripts and pictures)
//   bspmake convert MAP ARCHIVE ID  (run in the map's source tree)
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <d3d8.h>

#include "KXBSP.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "kxp/paths.h"
#include "BspLevels.h"
#include "BspQuakeMap.h"
#include "../ToolArguments.h"
#include "../ToolDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kTableSize = 256;
// The longest path a form writes below its folder: a picture of the rooms'
// map ("Data/scripts/building.shader" of the demo form is as long).
constexpr char kLongestFile[] = "textures/rooms/Wall_Fuzz.jpg";
// The generated level's visibility grows with the square of its faces, and
// the halls' writing time faster than their rooms: four times the
// benchmarks' levels (50,000 faces, 1,024 rooms) is ample, and each takes
// seconds and under half a gigabyte in an optimised build.
constexpr int32_t kMaxGeneratedFaces = 200000;
constexpr int32_t kMinHallsRooms = 2, kMaxHallsRooms = 4096;

int Usage() {
  std::fprintf(stderr,
               "usage: bspmake FOLDER rooms|building|demo\n       bspmake FOLDER generated FACES SHADERS\n"
               "       bspmake FOLDER halls ROOMS\n       bspmake FOLDER map rooms\n"
               "       bspmake convert MAP ARCHIVE ID\n");
  return 2;
}

// The converter runs in the current folder, the map's source tree, which
// is also the start folder. It opens the map and writes the archive through
// the engine's files layer, which takes backslashes and any letter case
// ("MAPS\Rooms.bsp"), so the names are checked as that layer finds them.
int Convert(const std::string& map, const std::string& archive, const std::string& id) {
  if (!kxtool::CheckInputFile("bspmake", "MAP", map, kxp::ResolvePath(map.c_str()))) return 1;
  if (archive.empty()) {
    kxtool::Refuse("bspmake", "ARCHIVE", archive, "no file named");
    return 1;
  }
  // The converter fills "leveltex" before it makes the archive: a folder
  // that cannot take the archive is refused before anything is written.
  const fs::path archiveFolder = fs::path(kxp::ResolvePath(archive.c_str())).parent_path();
  const std::string folder = archiveFolder.empty() ? "." : archiveFolder.string();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    kxtool::Refuse("bspmake", "ARCHIVE", archive, "its folder is missing");
    return 1;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    kxtool::Refuse("bspmake", "ARCHIVE", archive, std::string("its folder cannot be written: ") + std::strerror(errno));
    return 1;
  }
  if (id.empty() || id.size() >= KXBSP_ID_SIZE) {
    kxtool::Refuse("bspmake", "ID", id, "wants 1 to " + std::to_string(KXBSP_ID_SIZE - 1) + " characters");
    return 1;
  }
  if (!OpenDevice()) {
    std::fprintf(stderr, "bspmake: no device for the conversion\n");
    return 1;
  }
  KX_InitPath(nullptr);
  KX_AllocTextures(kTableSize);
  KX_AllocMaterials(kTableSize);
  KXBSP_Level* level = KXBSP_Convert(map.c_str(), archive.c_str(), id.c_str());
  const bool ok = level != nullptr;
  KXBSP_Free(level);
  KXBSP_CloseEngine();
  KX_DeleteAllTextures();
  KX_DeleteAllMaterials();
  CloseDevice();
  if (!ok) std::fprintf(stderr, "bspmake: %s not converted\n", map.c_str());
  return ok ? 0 : 1;
}

int Run(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "convert") return Convert(argv[2], argv[3], argv[4]);
  if (argc < 3) return Usage();
  const std::string what = argv[2];
  // The form and its numbers are checked before the folder is made.
  int32_t faces = 0, shaders = 0, rooms = 0;
  if (what == "rooms" || what == "building" || what == "demo") {
    if (argc != 3) return Usage();
  } else if (what == "generated") {
    if (argc != 5) return Usage();
    if (!kxtool::ParseWholeNumber("bspmake", "FACES", argv[3], 1, kMaxGeneratedFaces, faces) ||
        !kxtool::ParseWholeNumber("bspmake", "SHADERS", argv[4], 1, KXBSP_MAX_SHADERS, shaders))
      return 1;
  } else if (what == "halls") {
    if (argc != 4) return Usage();
    if (!kxtool::ParseWholeNumber("bspmake", "ROOMS", argv[3], kMinHallsRooms, kMaxHallsRooms, rooms)) return 1;
  } else if (what == "map") {
    if (argc != 4 || std::string(argv[3]) != "rooms") return Usage();
  } else {
    return Usage();
  }
  if (!kxtool::MakeOutputFolder("bspmake", "FOLDER", argv[1], sizeof kLongestFile - 1)) return 1;
  const fs::path folder = fs::absolute(argv[1]);
  bool ok = false;
  if (what == "generated") {
    ok = bspmake::WriteGenerated(folder, faces, shaders);
  } else {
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
      ok = bspmake::WriteHalls(folder, rooms);
    else
      ok = bspmake::WriteRoomsSource(folder);
    CloseDevice();
  }
  if (!ok) std::fprintf(stderr, "bspmake: %s not written\n", what.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return kxtool::GuardedMain("bspmake", [&] { return Run(argc, argv); }); }
