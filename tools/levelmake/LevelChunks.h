// The chunks of a level project file, each built from a description of its
// fields in the file's own order. Texts are written into their fixed fields
// NUL-padded; a text as long as its field is written without a terminator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "levelmake/LevelFile.h"

namespace levelmake {

// The chunk ids the engine reads.
enum ChunkId : uint16_t {
  kIndoor = 0x0500,
  kCellSize = 0x1001,
  kHeightScale = 0x1002,
  kViewRange = 0x1003,
  kStored1004 = 0x1004,
  kFog = 0x1005,
  kStored1006 = 0x1006,
  kWater = 0x1007,
  kSky = 0x1008,
  kTable = 0x1009,
  kSkyColours = 0x1010,
  kWash = 0x1011,
  kSkyRepeat = 0x1012,
  kFlares = 0x1013,
  kWaves = 0x1014,
  kClipping = 0x1015,
  kReflectiveWater = 0x1016,
  kVegetation = 0x1017,
  kDiscarded2009 = 0x2009,
  kDiscarded2100 = 0x2100,
  kPackages = 0x2500,
  kMusic = 0x2600,
  kStored2601 = 0x2601,
  kShadowsAndWrap = 0x2602,
  kInstance = 0x3110,
  kObjectName = 0x3011,
  kFlags = 0x3012,
  kPlacement = 0x3013,
  kLOD = 0x3014,
  kPhysics = 0x3015,
  kNumber = 0x3016,
  kTarget = 0x3017,
  kCollision = 0x3018,
  kFlags2 = 0x3019,
  kCustomInteger = 0x3020,
  kCustomFloat = 0x3021,
  kCustomString = 0x3022,
  kCustomNode = 0x3023,
  kEnd = 0xEEEE,
};

// The payload of a chunk written field by field.
class Payload {
 public:
  Payload& U8(uint32_t v);
  Payload& U16(uint32_t v);
  Payload& U32(uint32_t v);
  Payload& F32(float v);
  // text in width bytes: NUL-padded, cut to the width.
  Payload& Text(const std::string& text, size_t width);
  Payload& Zeros(size_t n);
  Chunk Make(uint16_t id) const { return Chunk{id, bytes_, {}}; }

 private:
  Bytes bytes_;
};

// A chunk of one 32-bit field (cell size, height scale, view range, the
// stored and discarded words, an instance's number).
Chunk Word(uint16_t id, uint32_t value);
// A chunk of one float (sky texture repeat, the stored float).
Chunk Float(uint16_t id, float value);

// --- Settings ---

Chunk Indoor(uint32_t flag, const std::string& name);

struct Fog {
  uint32_t Flags = 1;
  float Start = 0, End = 0;
  uint8_t Red = 0, Green = 0, Blue = 0;
  uint32_t Stored[2] = {0, 0};
};
Chunk FogChunk(const Fog& fog);

struct Water {
  uint32_t BumpWish = 0;
  float Height = 0, Scale = 0, OffsetU = 0, OffsetV = 0, ScrollSpeed = 0, Stored = 0, Alpha = 0;
  std::string BumpModel, PlainModel;
};
Chunk WaterChunk(const Water& water);

struct Sky {
  float PlaneHeight = 0, PlaneScale = 0, DomeScale = 0, OffsetU = 0, OffsetV = 0, SpeedU = 0, SpeedV = 0,
        PlaneAlpha = 0;
  std::string DomeModel, PlaneModel;
};
Chunk SkyChunk(const Sky& sky);

struct TableEntry {
  uint8_t Byte = 0;
  std::string Name, SecondName;
  uint32_t Words[4] = {0, 0, 0, 0};
};
Chunk TableChunk(const std::array<TableEntry, 8>& entries, uint32_t trailing);

Chunk SkyColours(const std::array<uint8_t, 3>& dome, const std::array<uint8_t, 3>& plane, uint8_t blend);
Chunk Wash(uint8_t red, uint8_t green, uint8_t blue);

struct Flare {
  std::string Texture;
  float LinePosition = 0, Size = 0;
};
Chunk Flares(const std::array<float, 3>& sunOffset, const std::array<Flare, 8>& flares, uint8_t on);

Chunk Waves(float amplitude1, float frequency1, float speed1, float amplitude2, float frequency2, float speed2);
Chunk Clipping(float nearDistance, float farDistance);
Chunk ReflectiveWater(uint32_t wish, const std::string& model);

struct VegetationLayer {
  uint32_t ColorKey = 0;
  int32_t NameCount = 0;  // as written, whatever Names holds
  uint8_t AboveWaterOnly = 0, BelowWaterOnly = 0;
  std::vector<std::string> Names;  // up to 16 are written; the rest of the 16 are empty
};
struct Vegetation {
  uint32_t LayerCount = 0;  // as written
  std::vector<VegetationLayer> Layers;  // up to 16; missing layers are written empty
  int32_t DetailCount = 0;
  float FadeEnd = 0, FadeStart = 0;
  std::string Map;
};
Chunk VegetationChunk(const Vegetation& vegetation);

// The count as written (the names' number unless given), then the names.
Chunk Packages(const std::vector<std::string>& names, std::optional<uint32_t> count = {});

struct Music {
  uint32_t Type = 0, CDTrack = 0, DetailTexture = 0;
  float DetailRepeat = 0;
  std::string File, Stored[3], StoredLong;
};
Chunk MusicChunk(const Music& music);

Chunk ShadowsAndWrap(uint32_t noTerrainShadows, uint32_t noWrap);

// --- Placed objects ---

// An instance chunk and the chunks of the fields given.
struct Instance {
  std::string Object;
  std::optional<uint16_t> Flags;
  float AnimSpeed = 1.0f;
  std::optional<std::array<float, 12>> Placement;  // position, angles, scale, rotation speeds
  std::optional<uint8_t> LODMode;
  float LODBias = 0;
  std::optional<uint32_t> Physics;
  float Hover = 0;
  std::optional<int32_t> Number;
  std::optional<std::array<std::string, 2>> TargetAndTrigger;
  std::optional<std::array<float, 3>> Collision;  // radius, top, bottom
  std::optional<uint8_t> Flags2;
};
std::vector<Chunk> InstanceChunks(const Instance& instance);
// The target and trigger names of the instance before it.
Chunk TargetChunk(const std::string& target, const std::string& trigger);

// Custom values: a field name and an integer, a float, a string (128 bytes)
// or a node (60 bytes).
Chunk CustomInteger(const std::string& field, int32_t value);
Chunk CustomFloat(const std::string& field, float value);
Chunk CustomString(const std::string& field, const std::string& value);
Chunk CustomNode(const std::string& field, const std::string& value);

}  // namespace levelmake
