/*
 * Builds a level from a text script, loads it as the game would and runs the engine's classes
 * together in it. One case follows a trigger from counter to teleport to marker, then walks a
 * player into a pick-up, and last listens for the ambient sound. The setup order matters: the
 * level files and the WAV have to exist before TW_LoadLevel.
 */
#include <filesystem>

#include "KX_Globals.h"
#include "SND_Sound.h"
#include "TW_ClassLayouts.h"
#include "TW_GameFunctions.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "kxp/sound_test.h"
#include "levelmake/LevelScript.h"
#include "package_fixture.h"
#include "sound_measure.h"
#include "wav_bytes.h"

namespace {

namespace fs = std::filesystem;

// A level of the engine's own classes: a counter firing a teleport after two
// triggers, the marker it sends to, an ammunition pick-up and an ambient
// hum, all on one small flat terrain.
constexpr const char* kScript = R"(
package world.lib
  description counter.tw
    NAME: Counter
    LODMESH1: post.kxo
    INTEGER: Count
    INTEGER: FireAt
    STRING: Unused
    INTEGER: FireOnce
    INTEGER: HasFired
  enddescription
  description teleport.tw
    NAME: Teleport
    LODMESH1: post.kxo
    STRING: Destination
    INTEGER: Triggered
  enddescription
  description marker.tw
    NAME: Marker
    LODMESH1: post.kxo
  enddescription
  description ammo.tw
    NAME: Ammo
    LODMESH1: post.kxo
    INTEGER: Type
    INTEGER: Amount
  enddescription
  description sound.tw
    NAME: AmbientSound
    LODMESH1: post.kxo
    FLOAT: Volume
    FLOAT: MinDistance
    FLOAT: MaxDistance
    STRING: Sound
  enddescription
  description hero.tw
    NAME: Hero
    LODMESH1: post.kxo
  enddescription
  square post.kxo 10 FFFFFF
end
level world.twl
  indoor 0
  cell 64
  heightscale 1
  viewrange 8
  fog 0 1000 20000 32 64 128
  packages world.lib
  heightfield 64 64 0
  tilemap 64 64 1
  shade 64 64 255
  colour 256 128 FF0000 00FF00 0000FF FFFF00
  instance Counter 1 100 0 100
  integer FireAt 2
  target gate -
  instance Teleport 1 200 0 100
  string Destination Marker1
  integer Triggered 1
  target - gate
  instance Marker 1 1500 0 1700
  instance Ammo 1 1000 0 1000
  flags 4096
  collision 30 50 0
  integer Type 3
  integer Amount 25
  instance AmbientSound 1 1200 0 1200
  float Volume 1
  float MinDistance 5
  float MaxDistance 5000
  string Sound HUM.WAV
end
)";

class ClassLevel : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    StartCharacters();
    std::string error;
    ASSERT_TRUE(levelmake::MakeFromScript(kScript, "lv", &error)) << error;
    // 44100 samples at 44100 Hz make one second of a 441 Hz tone.
    const kxtest::WavFormat format{1, 1, 44100, 16};
    kxtest::WriteBytes("hum.wav", kxtest::WavBytes(format, kxtest::SineSamples(format, 441, 44100)));
    char hum[] = "hum.wav";
    // Loaded ahead of the level so that the AmbientSound instance can find it when it starts. The
    // script writes HUM.WAV; the class lower-cases its field, which then matches this name.
    ASSERT_GE(SND_LoadWAV(hum), 0);
    std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", fs::absolute("lv").c_str());
    std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                  fs::absolute("lv").c_str());
    TW_LoadLevel("world.twl");
    ASSERT_NE(Terrain_Globals.Terrain, nullptr);
  }

  // The level goes first, while the systems started in the setup are still up.
  void TearDown() override {
    TW_FreeLevel();
    PackageTest::TearDown();
  }

  static OM_Entity* Named(const char* name) { return OM_FindEntityName(name, Terrain_Globals.Entities); }
};

TEST_F(ClassLevel, ACounterFiresATeleportPickupsCountAndTheHumIsHeard) {
  OM_Entity* counter = Named("Counter1");
  OM_Entity* marker = Named("Marker1");
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(marker, nullptr);
  // The script gives the type no callbacks, so the exact mask shows that the counter's class
  // function has been attached to it.
  ASSERT_EQ(counter->Object->CallbackMask, uint32_t(OM_CALLBACK_TRIGGER));
  counter->Object->Trigger(counter, nullptr, "switch");
  EXPECT_EQ(counter->Pos[0], 100.0f) << "the first of two triggers";
  // Count reaches FireAt, 2, and the counter fires its target "gate", which is the teleport's
  // trigger name. The counter is the source of that trigger, so the counter itself is sent to
  // Marker1.
  counter->Object->Trigger(counter, nullptr, "switch");
  EXPECT_EQ(counter->Pos[0], 1500.0f) << "the teleport sent its source to the marker";
  EXPECT_EQ(counter->Pos[2], 1700.0f);

  // The player walks into the pick-up's solid cylinder.
  const float start[3] = {1000, 0, 850};
  OM_Entity* player = TW_CreateGamePlayer("Hero", start);
  ASSERT_NE(player, nullptr);
  // The move would end at z = 950, but the cylinders meet at 1000 - 64 - 30 = 906, with 64 the
  // player's radius and 30 the pick-up's. The contact that stops the player also hands over the 25
  // rounds of type 3.
  EXPECT_EQ(OM_MoveEntity(player, 0, 0, 100, 1), 1);
  EXPECT_EQ(player->PlayerData->Ammo[3], 25);
  EXPECT_LT(player->Pos[2], 1000 - 64 - 30 + 1.0f) << "stopped at the pick-up";

  // The hum plays from its instance.
  SND_SetListenerPosition(1200, 0, 1190);
  SND_Update3DSounds();
  // The first stretch is thrown away so that the start of the output stays out of the measurement.
  kxp::soundtest::Render(2205);
  const std::vector<float> heard = kxp::soundtest::Render(8820);
  // The channels are added because only loudness matters here, not the side it comes from.
  EXPECT_GT(kxtest::ChannelRms(heard, 0) + kxtest::ChannelRms(heard, 1), 0.05);
  EXPECT_TRUE(kxtest::Fatals().empty());
}

}  // namespace
