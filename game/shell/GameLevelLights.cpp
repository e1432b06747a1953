// The level's lights: read from its light file, or one white default light
// when the level names none.
#include <direct.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "GameMgr.h"
#include "KX_Light.h"
#include "TW_Engine.h"

namespace {

constexpr std::size_t kLightRecordSize = 36;
// The most records a light file gives; further records are ignored.
constexpr std::int32_t kMaxLightRecords = 512;
constexpr float kColourScale = 1.0f / 256.0f;
constexpr float kFullAmbient = 255.0f;
constexpr float kDefaultLightDistance = 1000.0f;

struct LightRecord {
  std::int32_t type;  // 0 or less: off; else the engine's light type + 1
  float position[3];
  float colour[3];  // 0 to 255
  float strength;   // 0 to 255
  float falloff;
};

float FloatAt(const unsigned char* p) {
  const std::uint32_t bits = kxp::LE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

LightRecord DecodeRecord(const unsigned char* p) {
  LightRecord r;
  r.type = static_cast<std::int32_t>(kxp::LE32(p));
  for (int i = 0; i < 3; ++i) r.position[i] = FloatAt(p + 4 + 4 * i);
  for (int i = 0; i < 3; ++i) r.colour[i] = FloatAt(p + 16 + 4 * i);
  r.strength = FloatAt(p + 28);
  r.falloff = FloatAt(p + 32);
  return r;
}

// A light list held already (the start-up's light, or lights a failed start
// left) is freed before a new one is made over it.
void ReplaceLights(std::int32_t count) {
  KX_FreeLights(&EngineLights);
  if (count > 0) KX_AllocLights(&EngineLights, count);
}

}  // namespace

void GameMgr::ReadLightsFile(const std::string& path) {
  FILE* file = kxp::fopen(path.c_str(), "rb");
  if (!file) return;
  unsigned char head[4];
  std::vector<LightRecord> records;
  if (std::fread(head, 1, sizeof head, file) == sizeof head) {
    // Level files count their lights either way: N lights, or N as the last
    // light's index. A light is made for each record the file really holds,
    // so both load; a negative count holds none.
    const std::int64_t n = static_cast<std::int32_t>(kxp::LE32(head));
    const std::int64_t wanted = n < 0 ? 0 : (n + 1 < kMaxLightRecords ? n + 1 : kMaxLightRecords);
    unsigned char bytes[kLightRecordSize];
    while (static_cast<std::int64_t>(records.size()) < wanted &&
           std::fread(bytes, 1, kLightRecordSize, file) == kLightRecordSize)
      records.push_back(DecodeRecord(bytes));
  }
  std::fclose(file);

  const std::int32_t count = static_cast<std::int32_t>(records.size());
  ReplaceLights(count);
  if (count > 0 && EngineLights.NumAllocated < count) return;  // no memory: no lights
  for (std::int32_t i = 0; i < count; ++i) {
    const LightRecord& r = records[static_cast<std::size_t>(i)];
    if (r.type > 0)
      KX_SetLightOn(&EngineLights, i);
    else
      KX_SetLightOff(&EngineLights, i);
    KX_SetLightPosition(&EngineLights, i, r.position[0], r.position[1], r.position[2]);
    // The lowest type is an off light like every type up to 0; one less
    // would not fit.
    KX_SetLightType(&EngineLights, i, r.type == INT32_MIN ? INT32_MIN : r.type - 1);
    KX_SetLightStrength(&EngineLights, i, r.strength * kColourScale);
    KX_SetLightColor(&EngineLights, i, r.colour[0] * kColourScale, r.colour[1] * kColourScale,
                     r.colour[2] * kColourScale);
    KX_SetLightFalloff(&EngineLights, i, r.falloff);
  }
  EngineLights.NumUsed = count;
  KX_SetAmbientLight(kFullAmbient, kFullAmbient, kFullAmbient);
}

void GameMgr::SetDefaultLight() {
  ReplaceLights(1);
  if (EngineLights.NumAllocated < 1) return;
  const float* at = Terrain_Globals.LightPosition;
  KX_SetLightPosition(&EngineLights, 0, at[0] * kDefaultLightDistance, at[1] * kDefaultLightDistance,
                      at[2] * kDefaultLightDistance);
  KX_SetLightOn(&EngineLights, 0);
  KX_SetLightType(&EngineLights, 0, KX_LIGHT_SEGMENT);
  KX_SetLightColor(&EngineLights, 0, 1.0f, 1.0f, 1.0f);
  KX_SetLightStrength(&EngineLights, 0, 1.0f);
  EngineLights.NumUsed = 1;
  KX_SetAmbientLight(kFullAmbient, kFullAmbient, kFullAmbient);
}
