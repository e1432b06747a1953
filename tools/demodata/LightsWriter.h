// The writer of a level's light files: a signed 32-bit count, then 36-byte
// records (type, position, colour, strength, falloff), every number
// little-endian. Header-only, so that tests and fuzz seeds take it as it is.
//
// A record's type is 0 or less for a light that is off, else the engine's
// light type + 1; colour and strength run 0 to 255.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ByteWriter.h"

namespace demodata {

constexpr std::size_t kLightRecordSize = 36;

struct LightRecord {
  std::int32_t type;
  float x, y, z;
  float red, green, blue;
  float strength;
  float falloff;
};

// The demo level's lights: a sun high above the meadow (the engine's per-
// segment light, type 0 + 1) and a warm point light (type 1 + 1) by the
// pillar at the far side.
inline const std::vector<LightRecord>& MeadowLights() {
  static const std::vector<LightRecord> lights = {
      {1, 2048.0f, 30000.0f, -20000.0f, 255.0f, 250.0f, 235.0f, 230.0f, 0.0f},
      {2, 2048.0f, 400.0f, 3500.0f, 255.0f, 160.0f, 64.0f, 255.0f, 900.0f},
  };
  return lights;
}

// The file's bytes; the count is the records' number unless given (damaged
// files, or the count as the last light's index).
inline std::vector<unsigned char> EncodeLights(const std::vector<LightRecord>& lights, std::optional<std::int32_t> count = {}) {
  ByteWriter out;
  out.PutLE32(static_cast<std::uint32_t>(count ? *count : std::int32_t(lights.size())));
  for (const LightRecord& l : lights) {
    out.PutLE32(static_cast<std::uint32_t>(l.type));
    for (float f : {l.x, l.y, l.z, l.red, l.green, l.blue, l.strength, l.falloff}) out.PutFloat(f);
  }
  return std::move(out.Bytes());
}

// Writes the lights' file; false when it cannot be written.
inline bool WriteLights(const std::string& path, const std::vector<LightRecord>& lights,
                        std::optional<std::int32_t> count = {}) {
  return WriteBytes(path, EncodeLights(lights, count));
}

}  // namespace demodata
