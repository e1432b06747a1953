// The indoor levels this tool makes: the test rooms the engine's tests load,
// the demo's building, and large generated levels for the benchmarks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "BspLevelBuilder.h"
#include "BspPackage.h"

namespace bspmake {

// --- The test rooms ---
// Two rooms in two clusters, the second hidden from the first: wall, floor
// and step brushes; polygon, mesh, patch and billboard faces; a plain, a
// fuzzy-named, a shader, a sky, a bumped, a folderless and a missing
// texture; two lightmaps; one script.
constexpr char kRoomsArchive[] = "rooms.pbs";
constexpr char kRoomsId[] = "rm";

// Texture records of the rooms, in order.
enum RoomsTexture : int32_t {
  kRoomsFloor,    // "textures/rooms/floor": floor.tga
  kRoomsWall,     // "textures/rooms/wall_fuzzy": only Wall_Fuzz.jpg agrees, in all but 2 characters
  kRoomsGlow,     // "textures/rooms/glow": a shader (picture, lightmap, animated additive wave)
  kRoomsSky,      // "textures/sky/stars": a sky shader
  kRoomsBumpy,    // "textures/rooms/bumpy": bumpy.tga with bumpy_b.pcx beside it
  kRoomsPlain,    // "plain": plain.jpg
  kRoomsMissing,  // "textures/rooms/missing": no picture
  kRoomsTextureCount
};

LevelBuilder RoomsLevel();
std::vector<ShaderScript> RoomsScripts();
std::vector<Picture> RoomsPictures();
// The package and its "leveltex" pictures in folder (a device is needed for
// the bump map's PCX writer).
bool WriteRooms(const std::filesystem::path& folder);

// --- The demo's building ---
// A hall with every feature of indoor levels a player sees: lightmaps,
// blended, additive and animated stages, moving texture coordinates, a
// pulsing colour, a sky, a curved arch, billboards, a bumped wall and a
// step, in two clusters. 512 x 512 units and 256 high (third axis up), the
// halves split at x 256; the step fills the roofed half (x below 256) from
// y kBuildingStepFrom to the wall, kBuildingStepHeight high, reached by a
// ramp from y kBuildingRampFrom (under 5 degrees: a hero walking at 2.5
// units a tick against the game's fall of 20 climbs no slope above 7).
constexpr char kBuildingArchive[] = "building.pbs";
constexpr char kBuildingId[] = "bld";
constexpr float kBuildingStepFrom = 320, kBuildingStepHeight = 16, kBuildingRampFrom = 128;

LevelBuilder BuildingLevel();
std::vector<ShaderScript> BuildingScripts();
std::vector<Picture> BuildingPictures();
bool WriteBuilding(const std::filesystem::path& folder);
// The building where the game reads it: the package into the data folder's
// "Data", the pictures into its "leveltex".
bool WriteDemoBuilding(const std::filesystem::path& dataFolder);

// --- A large generated level ---
// faces quads (four vertices each) under a balanced tree, each textured with
// one of shaders shaders (held to 1-4,096); no lightmaps or pictures.
constexpr char kGeneratedArchive[] = "generated.pbs";
LevelBuilder GeneratedLevel(int32_t faces, int32_t shaders);
bool WriteGenerated(const std::filesystem::path& folder, int32_t faces, int32_t shaders);

// --- Long lit halls ---
// rooms rooms in a row (at least 2), each a leaf and a cluster that sees
// three neighbours either way: floor, ceiling and two walls of four
// checkered pictures, lightmapped, sixteen rooms to a lightmap; five solid
// brushes a room. For the drawing benchmark.
constexpr char kHallsArchive[] = "halls.pbs";
LevelBuilder HallsLevel(int32_t rooms);
std::vector<Picture> HallsPictures();
bool WriteHalls(const std::filesystem::path& folder, int32_t rooms);

// --- Texture records beside a crowded picture folder ---
// records texture records naming no shader, in "textures/crowded/": record
// r names the picture "pic<r / kCrowdedFoundEvery>" (four digits) when r is
// a multiple of kCrowdedFoundEvery, else "none<r>", which no picture agrees
// with; one floor face. The pictures are "pic0000.tga" on, 1 x 1. For the
// picture search's benchmark and fuzz inputs.
constexpr char kCrowdedArchive[] = "crowded.pbs";
constexpr char kCrowdedId[] = "crd";
constexpr int32_t kCrowdedFoundEvery = 10;
LevelBuilder CrowdedLevel(int32_t records);
std::vector<Picture> CrowdedPictures(int32_t pictures);
// The package and its pictures in "<folder>/leveltex".
bool WriteCrowded(const std::filesystem::path& folder, int32_t records, int32_t pictures);

}  // namespace bspmake
