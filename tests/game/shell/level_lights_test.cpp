// The level's light file read into the engine's light list, and the default
// light of a level without one.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "GameMgr.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "LightsWriter.h"
#include "TW_Engine.h"
#include "temp_folder.h"

namespace {

using demodata::LightRecord;

// Checks how a level's light file fills the engine's global light list and what the default light
// puts there instead. The list, the ambient colour and the light strength setting are globals, so
// SetUp saves them and starts from an empty list, and TearDown puts them back. A test writes
// records to a file in its temporary folder, lets GameMgr read it and compares the list with the
// records. Write uses one path for all its files, so a file has to be read before the next is
// written.
class LevelLightsTest : public kxtest::TempFolderTest {
 protected:
  LevelLightsTest() : TempFolderTest("kx_lights_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    saved_ = EngineLights;
    EngineLights = KX_LightList{};
    std::copy(std::begin(KX_Globals.Ambient), std::end(KX_Globals.Ambient), ambient_);
    scaledStrength_ = KX_Settings.ScaledLightStrength;
    KX_Settings.ScaledLightStrength = 0;
  }
  void TearDown() override {
    // Has to come before the saved list is put back: the other way round it would free the saved
    // lights and lose the test's own.
    KX_FreeLights(&EngineLights);
    EngineLights = saved_;
    std::copy(std::begin(ambient_), std::end(ambient_), KX_Globals.Ambient);
    KX_Settings.ScaledLightStrength = scaledStrength_;
    TempFolderTest::TearDown();
  }
  std::string Write(const std::vector<LightRecord>& lights, std::optional<int32_t> count = {}) {
    const std::string path = (dir_ / "level.lgt").string();
    EXPECT_TRUE(demodata::WriteLights(path, lights, count));
    return path;
  }

  KX_LightList saved_{};
  float ambient_[3] = {};
  decltype(KX_Settings.ScaledLightStrength) scaledStrength_{};
};

// n records of which record i has type i % 3 (off, segment, point) and
// values that tell the records apart.
std::vector<LightRecord> Records(int n) {
  std::vector<LightRecord> out;
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    out.push_back({i % 3, f, f + 1, f + 2, 128.0f, 64.0f, 32.0f, 200.0f + f, 500.0f + f});
  }
  return out;
}

// A light for each record the file holds, at most 512 and at most N + 1.
TEST_F(LevelLightsTest, OneLightPerRecordReadAtMostTheBufferAndTheCountPlusOne) {
  // The count is given apart from the records so that the two can disagree. The lights read are
  // the least of the records, N + 1 and 512: N 2 gives 2 lights from 2 records but 3 from 3, and N
  // -1 gives none. For 0x7FFFFFFF, N + 1 does not fit a signed 32-bit int, yet the 3 records must
  // still come through.
  struct Case {
    const char* what;
    int records;
    std::optional<int32_t> count;
    int lights;
  };
  const Case cases[] = {
      {"N counts the lights", 2, 2, 2},
      {"N is the last light's index", 3, 2, 3},
      {"N 0 with one record", 1, 0, 1},
      {"N 0 without records", 0, 0, 0},
      {"a negative N", 4, -1, 0},
      {"a short file", 3, 10, 3},
      {"a huge N", 3, 0x7FFFFFFF, 3},
      {"N 511", 513, 511, 512},
      {"N 512", 513, 512, 512},
      {"N 513", 513, 513, 512},
  };
  for (const Case& c : cases) {
    const std::vector<LightRecord> records = Records(c.records);
    // Nothing clears the list between cases, so each read also has to replace the lights of the
    // one before.
    GameMgr::ReadLightsFile(Write(records, c.count));
    ASSERT_EQ(EngineLights.NumUsed, c.lights) << c.what;
    ASSERT_GE(EngineLights.NumAllocated, c.lights) << c.what;
    for (int i = 0; i < c.lights; ++i) {
      const LightRecord& r = records[static_cast<size_t>(i)];
      const KX_Light& l = EngineLights.LightArray[i];
      EXPECT_EQ(l.On, r.type > 0 ? 1 : 0) << c.what << " " << i;
      // The file's types 0, 1 and 2 become -1, 0 and 1, and only the last two are on. Colours are
      // divided by 256, so red 128 becomes 0.5 and blue 32 becomes 0.125.
      EXPECT_EQ(l.Type, r.type - 1) << c.what << " " << i;
      EXPECT_FLOAT_EQ(l.Position[1], r.y) << c.what << " " << i;
      EXPECT_FLOAT_EQ(l.LightColor[0], r.red / 256.0f) << c.what << " " << i;
      EXPECT_FLOAT_EQ(l.LightColor[2], r.blue / 256.0f) << c.what << " " << i;
      EXPECT_FLOAT_EQ(l.Falloff, r.falloff) << c.what << " " << i;
    }
    EXPECT_EQ(KX_Globals.Ambient[0], 255.0f) << c.what;
  }
}

TEST_F(LevelLightsTest, DamagedOrMissingFilesGiveTheirWholeRecordsOnly) {
  const std::vector<LightRecord> records = Records(3);
  std::vector<unsigned char> bytes = demodata::EncodeLights(records);
  bytes.resize(bytes.size() - 10);  // the last record cut
  const std::filesystem::path cut = dir_ / "cut.lgt";
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  GameMgr::ReadLightsFile(cut.string());
  EXPECT_EQ(EngineLights.NumUsed, 2);

  const std::filesystem::path empty = dir_ / "empty.lgt";
  std::ofstream(empty, std::ios::binary).flush();
  GameMgr::ReadLightsFile(empty.string());
  EXPECT_EQ(EngineLights.NumUsed, 0) << "no count, no lights";

  LightRecord lowest = records[1];
  // Taking 1 from this type would overflow a signed int, so the test asks only that the light is
  // off, not which type it got.
  lowest.type = INT32_MIN;
  GameMgr::ReadLightsFile(Write({lowest}));
  ASSERT_EQ(EngineLights.NumUsed, 1);
  EXPECT_EQ(EngineLights.LightArray[0].On, 0) << "the lowest type is a light that is off";

  // Three lights are read first so that an unchanged list can be told from an emptied one.
  GameMgr::ReadLightsFile(Write(records));
  GameMgr::ReadLightsFile((dir_ / "missing.lgt").string());
  EXPECT_EQ(EngineLights.NumUsed, 3) << "a file that cannot be opened changes nothing";
}

TEST_F(LevelLightsTest, TheDefaultIsOneWhiteLightFarAlongTheWorldsLightPosition) {
  const float at[3] = {1.5f, -2.0f, 3.25f};
  float saved[3];
  // TearDown does not restore this global, so the test does it itself, ahead of the first ASSERT,
  // which would leave the test early on failure.
  std::copy(std::begin(Terrain_Globals.LightPosition), std::end(Terrain_Globals.LightPosition), saved);
  std::copy(std::begin(at), std::end(at), Terrain_Globals.LightPosition);
  // Four lights are loaded first, so a count of 1 shows that the default replaces the list rather
  // than adding to it.
  GameMgr::ReadLightsFile(Write(Records(4)));
  GameMgr::SetDefaultLight();
  std::copy(std::begin(saved), std::end(saved), Terrain_Globals.LightPosition);

  ASSERT_EQ(EngineLights.NumUsed, 1);
  const KX_Light& l = EngineLights.LightArray[0];
  // The position is scaled by 1000, so 1.5, -2 and 3.25 become 1500, -2000 and 3250.
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(l.Position[k], at[k] * 1000.0f) << k;
  EXPECT_EQ(l.On, 1);
  EXPECT_EQ(l.Type, KX_LIGHT_SEGMENT);
  for (float c : l.LightColor) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(l.Strength, 1.0f);
  EXPECT_EQ(KX_Globals.Ambient[1], 255.0f);
}

}  // namespace
