// Level project files ("terrain.lvl") written from a description: the
// header, any list of chunks, the end chunk, and the older-format library
// that carries the file as a level archive's member.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datawriters/DataFile.h"

namespace levelmake {

using kxdata::Bytes;

// One chunk: its id, its payload and the length its header gives (the
// payload's size unless a damaged file is wanted).
struct Chunk {
  uint16_t Id = 0;
  Bytes Payload;
  std::optional<uint32_t> Length;
};

struct Level {
  std::string Project = "level";  // the 32-byte project name
  uint32_t Version = 1;
  std::vector<Chunk> Chunks;
  bool EndChunk = true;  // close the list with the end chunk
};

// The whole file: "Terrain Workshop Project" and a line feed, the version,
// the project name, the chunks, then (unless left out) the end chunk.
Bytes LevelBytes(const Level& level);
bool WriteLevel(const std::filesystem::path& path, const Level& level);

// Another member of a level archive.
struct Member {
  std::string Name;
  Bytes Data;
};

// A library in the engine's own archive format holding the file as
// "terrain.lvl" and the other members; empty when a name does not fit.
Bytes LevelArchiveBytes(const Level& level, const std::vector<Member>& others = {});
bool WriteLevelArchive(const std::filesystem::path& path, const Level& level, const std::vector<Member>& others = {});

}  // namespace levelmake
