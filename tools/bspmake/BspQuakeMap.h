// BSP map files (version 46), the converter's input: a level's arrays as
// lumps, and a source tree of the map with its scripts and pictures in the
// folders its texture names give.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BspLevelBuilder.h"
#include "BspPackage.h"

namespace bspmake {

constexpr int32_t kMapVersion = 46;
constexpr int32_t kMapLumps = 17;

// The map file of the level: magic, version, the directory of 17 lumps,
// then the lumps in order, each at a multiple of 4 (the entities text in
// lump 0; models, effects and light volumes empty; lightmaps of 128 x 128
// texels of bytes red, green, blue; visibility without the level data's
// padding).
std::vector<uint8_t> QuakeMap(const LevelBuilder& level, const std::string& entities = {});

// The source tree of a map under folder: "maps/<name>.bsp", the scripts in
// "scripts", each picture at its file name taken as a path below folder
// ("textures/rooms/floor.tga"). False when a file cannot be written.
bool WriteQuakeSource(const std::filesystem::path& folder, const std::string& name, const LevelBuilder& level,
                      const std::vector<ShaderScript>& scripts, const std::vector<Picture>& pictures,
                      const std::string& entities = {});

// The test rooms as a map and its source tree: the rooms' pictures where
// their texture and frame names put them.
std::vector<Picture> RoomsSourcePictures();
bool WriteRoomsSource(const std::filesystem::path& folder);

// The crowded level (BspLevels.h) as the map "maps/crowded.bsp" with its
// pictures in "textures/crowded".
bool WriteCrowdedSource(const std::filesystem::path& folder, int32_t records, int32_t pictures);

// The map "maps/alternating.bsp" of 2 x pairs texture records that take
// turns: record 2p names the picture "textures/crowded/pic<p>" (four digits,
// in the tree, so a conversion copies it into "leveltex"), record 2p + 1
// "leveltex/none<2p + 1>", a search of that folder that finds nothing.
constexpr char kAlternatingMap[] = "alternating";
bool WriteAlternatingSource(const std::filesystem::path& folder, int32_t pairs);

// The map "maps/shaded.bsp" of records texture records (at most 4,095),
// record r naming the shader "textures/shaded/s<r>" (four digits or more),
// each defined in turn in the one script "scripts/shaded.shader": bodyLines
// lines "surfaceparm nodraw", a stage of the picture
// "textures/shaded/base.tga", then the lightmap as a filter.
constexpr char kShadedMap[] = "shaded";
bool WriteShadedSource(const std::filesystem::path& folder, int32_t records, int32_t bodyLines);

}  // namespace bspmake
