// Motion data files: ANM and ANB takes of bone tracks, MRP and MR2 morph
// targets, and weight files, as the bytes a character archive holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxchr {

using Bytes = std::vector<uint8_t>;

struct RotationKey {
  int32_t frame = 0;
  std::array<float, 4> q{0, 0, 0, 1};  // x, y, z, w: relative to the key before in ANM, absolute in ANB
  uint16_t flags = 0;                  // ANM only
};

struct VectorKey {
  int32_t frame = 0;
  std::array<float, 3> v{0, 0, 0};
  uint16_t flags = 0;  // ANM only
};

// Track i animates segment (or bone) i.
struct BoneTrack {
  std::vector<RotationKey> rotations;
  std::vector<VectorKey> positions, scales;
};

struct Take {
  std::string name;  // at most 25 characters
  int32_t frames = 0;
  std::vector<BoneTrack> tracks;
};

Bytes AnmFile(const std::vector<Take>& takes);
Bytes AnbFile(const std::vector<Take>& takes);

struct MorphVertex {
  std::array<int16_t, 3> position{0, 0, 0};
  std::array<int8_t, 3> normal{0, 0, 0};  // unit length 127
};

struct MorphKey {
  uint32_t frame = 0;
  std::vector<MorphVertex> vertices;
};

// Every key of a track holds the same number of vertices (the first key's).
struct MorphTrack {
  std::vector<MorphKey> keys;
};

Bytes MrpFile(const MorphTrack& track);
Bytes Mr2File(const std::vector<MorphTrack>& tracks);

struct Influence {
  int32_t bone = 0;
  std::array<float, 3> offset{0, 0, 0};  // the vertex in the bone's frame
  float weight = 1;
};

// Segment i of the mesh: per vertex its influences.
using WeightSegment = std::vector<std::vector<Influence>>;

Bytes WeightFile(const std::vector<WeightSegment>& segments);

}  // namespace kxchr
