/*
 * Plays demo sounds through the global audio manager and judges the rendered samples by measuring
 * them. The fixture prepares a private copy of the sound files and the engine's own lists; the
 * tests then start the manager, load the folder, play a sound and render a stretch of output.
 * Pitch tells which file is heard, the louder channel tells on which side it stands, and zero
 * level tells that it has stopped. After a sound or the listener moves, SND_Update3DSounds runs
 * before the next rendering. Manager, engine lists and settings are global, so teardown puts them
 * back for the next test.
 */
#include <gtest/gtest.h>

#include <kxp/sound_test.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "CHR_Character.h"
#include "CameraCtrl.h"
#include "DemoContent.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "SND_Sound.h"
#include "TW_Engine.h"
#include "file_text.h"
#include "sound_measure.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kxtest::ChannelRms;
using kxtest::ZeroCrossings;

// The demo data's sounds in the test's folder, the engine's sound started as
// the game starts it (with its own lists), and the audio manager shut down
// and the sound closed afterwards.
class AudioTest : public kxtest::TempFolderTest {
 protected:
  AudioTest() : TempFolderTest("kx_audio_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    const char* demo = std::getenv("KX_DEMO_DATA");
    ASSERT_NE(demo, nullptr);
    fs::copy(fs::path(demo) / "Audio", dir_ / "Audio", fs::copy_options::recursive);
    KX_InitPath(nullptr);
    // The old settings are kept before they are overwritten, and the sizes are in place before
    // TW_InitializeCharacters makes the engine's lists.
    saved_ = Terrain_Globals;
    Terrain_Globals.WAVListSize = 256;
    Terrain_Globals.SoundListSize = 256;
    Terrain_Globals.CharacterTypeCount = 4;
    Terrain_Globals.ParticleCount = 16;
    Terrain_Globals.EmitterCount = 4;
    TW_InitializeCharacters();
  }

  void TearDown() override {
    AudioManager.Shutdown();
    // One test sets another language, and the manager outlives the fixture, so the language is put
    // back here.
    AudioManager.SetLanguage("English");
    TW_CloseCharacters();
    Use3DSound = 1;
    Terrain_Globals = saved_;
    TempFolderTest::TearDown();
  }

  static std::vector<float> Render(double seconds) {
    return kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate));
  }
  // Sign changes a second on the left.
  static double Frequency(const std::vector<float>& s) {
    // A tone changes sign twice a cycle, hence the first halving; the second turns interleaved
    // left and right samples into frames. At 523 Hz, 0.4 seconds hold about 418 changes, and 418 /
    // 2 / 0.4 gives 522.5. The samples must not be empty, as their duration is the divisor.
    return ZeroCrossings(s, 0) / 2.0 / (double(s.size() / 2) / kxp::soundtest::kRate);
  }

  TW_GlobalsRecord saved_{};
};

TEST_F(AudioTest, LoadingTakesEveryFolderOnceAndTheAudioFoldersCopyFirst) {
  AudioManager.Init(256, 256, 8);
  EXPECT_TRUE(AudioManager.LoadSounds("Audio"));
  EXPECT_EQ(fs::current_path(), dir_) << "back in the start folder";
  std::vector<std::string> loaded;
  for (int i = 0; i < SND_MaxWAV; ++i)
    if (SND_WAVList[i].Loaded) loaded.push_back(SND_WAVList[i].Name);
  EXPECT_EQ(loaded, (std::vector<std::string>{"chime.wav", "drum.wav", "greeting.wav", "swish.wav"}))
      << "any letter case; one name once";
  EXPECT_EQ(AudioManager.GetLoadedSounds(), 5u) << "the second chime is counted again";

  // The chime heard is the audio folder's 523 Hz one, not the English 784 Hz.
  const float origin[3] = {0, 0, 0};
  ASSERT_NE(AudioManager.Play3DSound(nullptr, origin, "Chime.wav", 1.0f, 500, 6000, false), nullptr);
  EXPECT_NEAR(Frequency(Render(0.4)), demodata::kSounds[0].hz, 10);
  EXPECT_EQ(AudioManager.Play3DSound(nullptr, origin, "Nothing.wav", 1.0f, 500, 6000, false), nullptr);

  // A missing language folder searches where it stands again.
  AudioManager.SetLanguage("Klingon");
  // The count starts again with this loading: two files taken three times give 6, not 6 on top of
  // the earlier 5.
  EXPECT_TRUE(AudioManager.LoadSounds("Audio"));
  EXPECT_EQ(AudioManager.GetLoadedSounds(), 6u) << "Audio's two files three times over";
}

TEST_F(AudioTest, ASoundOnACharacterFollowsItAndOneWithoutStays) {
  AudioManager.Init(256, 256, 8);
  AudioManager.LoadSounds("Audio");
  KX_Entity body{};
  body.Transform.Position[0] = 5;
  KX_Entity* layers[1] = {&body};
  CHR_CharacterEntity character{};
  character.LayerEntities = layers;
  // With a character given, the position may be null: the place comes from the entity in its first
  // layer, here body at x = 5.
  ASSERT_NE(AudioManager.Play3DSound(&character, nullptr, "Greeting.wav", 1.0f, 1, 6000, true), nullptr);
  SND_Update3DSounds();
  std::vector<float> right = Render(0.2);
  EXPECT_GT(ChannelRms(right, 1, 2048), 2 * ChannelRms(right, 0, 2048));
  body.Transform.Position[0] = -5;
  SND_Update3DSounds();
  // This stretch is thrown away so that the change of sides is over before the measured one
  // begins.
  Render(0.05);
  std::vector<float> left = Render(0.2);
  EXPECT_GT(ChannelRms(left, 0), 2 * ChannelRms(left, 1)) << "it follows the character";

  AudioManager.LoadSounds("Audio");  // every sound stops with the lists
  EXPECT_EQ(ChannelRms(Render(0.1), 0), 0.0);
  const float at[3] = {5, 0, 0};
  ASSERT_NE(AudioManager.Play3DSound(nullptr, at, "Greeting.wav", 1.0f, 1, 6000, true), nullptr);
  body.Transform.Position[0] = 5;
  SND_Update3DSounds();
  std::vector<float> placed = Render(0.2);
  EXPECT_GT(ChannelRms(placed, 1, 2048), 2 * ChannelRms(placed, 0, 2048));
}

TEST_F(AudioTest, TheListenerStandsAtTheCameraAndLooksAtItsTarget) {
  AudioManager.Init(256, 256, 8);
  AudioManager.LoadSounds("Audio");
  KX_Camera view{};
  KX_InitializeMath();  // attaching makes the camera the active one
  // Attaching replaces the global active camera with view, a local of this test. Putting the old
  // one back keeps the global from pointing at a dead object afterwards.
  KX_Camera* const active = KX_Globals.ActiveCamera;
  CameraCtrl camera;
  camera.AttachCamera(&view);
  KX_Globals.ActiveCamera = active;
  auto look = [&](float tx, float ty, float tz) {
    view.Source[0] = 100, view.Source[1] = 0, view.Source[2] = 0;
    view.Target[0] = tx, view.Target[1] = ty, view.Target[2] = tz;
    AudioManager.UpdateListener(&camera);
    SND_Update3DSounds();
    Render(0.05);
    return Render(0.2);
  };
  // The sound 5 units along +x of the camera.
  const float at[3] = {105, 0, 0};
  ASSERT_NE(AudioManager.Play3DSound(nullptr, at, "Swish.wav", 1.0f, 1, 6000, true), nullptr);
  view.Up[0] = 1;  // the camera's own up is not the listener's
  std::vector<float> facingPlusZ = look(100, 0, 50);
  EXPECT_GT(ChannelRms(facingPlusZ, 1), 2 * ChannelRms(facingPlusZ, 0)) << "+x on the right facing +z";
  // The targets lie 50 and 3 units away, so the direction counts and not the distance.
  std::vector<float> facingMinusZ = look(100, 0, -3);
  EXPECT_GT(ChannelRms(facingMinusZ, 0), 2 * ChannelRms(facingMinusZ, 1)) << "+x on the left facing -z";
  // Target and camera coincide, which gives a zero vector and no front to derive. The listener
  // keeps facing -z, so the sound stays on the left.
  std::vector<float> nowhere = look(100, 0, 0);
  EXPECT_GT(ChannelRms(nowhere, 0), 2 * ChannelRms(nowhere, 1)) << "no direction: the last front stays";
}

TEST_F(AudioTest, AfterShutdownNothingLoadsOrPlays) {
  AudioManager.Init(256, 256, 8);
  AudioManager.LoadSounds("Audio");
  const float origin[3] = {0, 0, 0};
  ASSERT_NE(AudioManager.Play3DSound(nullptr, origin, "Drum.wav", 1.0f, 500, 6000, true), nullptr);
  // The drum must be heard first, or the silence after Shutdown would prove nothing.
  EXPECT_GT(ChannelRms(Render(0.1), 0), 0.0);
  AudioManager.Shutdown();
  EXPECT_FALSE(AudioManager.IsStarted());
  EXPECT_EQ(ChannelRms(Render(0.1), 0), 0.0);
  EXPECT_FALSE(AudioManager.LoadWaveFolder("Audio"));
  EXPECT_EQ(AudioManager.Play3DSound(nullptr, origin, "Drum.wav", 1.0f, 500, 6000, true), nullptr);
  EXPECT_EQ(AudioManager.GetLoadedSounds(), 0u);
}

// The number of engine blocks in use, from the allocator's own log.
int BlocksInUse() {
  // An old log is removed so that the count comes from this dump. The last matching line is read,
  // atoi skips the blanks before the number, and -1 means that no such line was found.
  std::remove("mem.log");
  KX_DumpMemoryLog();
  const std::string text = kxtest::FileText("mem.log");
  const std::string key = "Total pointers allocated:";
  const size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

// The engine's start-up made lists of its own before the audio manager
// started: starting over them frees them and stops their sounds.
TEST_F(AudioTest, StartingFreesTheEnginesListsAndTenLoadingsLeakNothing) {
  char tone[] = "Audio/Drum.WAV";
  const int32_t wave = SND_LoadWAV(tone);
  ASSERT_GE(wave, 0);
  SND_3DSound* early = SND_Initialize3DSound(wave, 1);
  SND_Set3DSoundPosition(early, 0, 0, 0);
  SND_Play3DSound(early);
  EXPECT_GT(ChannelRms(Render(0.1), 0), 0.0);
  // Starting the manager frees the list that holds early, so that pointer must not be used from
  // here on.
  AudioManager.Init(256, 256, 8);
  EXPECT_EQ(ChannelRms(Render(0.1), 0), 0.0) << "the engine's sound stopped with its list";
  AudioManager.Shutdown();
  // Manager and engine are both closed before tracking begins, so the first count is taken in the
  // same state as the second, and a block left by any of the ten loadings shows as a difference.
  TW_CloseCharacters();

  DebugMemory = 1;
  KX_InitMemoryTracking();
  const int before = BlocksInUse();
  TW_InitializeCharacters();
  AudioManager.Init(256, 256, 8);
  for (int i = 0; i < 10; ++i) AudioManager.LoadSounds("Audio");
  AudioManager.Shutdown();
  TW_CloseCharacters();
  const int after = BlocksInUse();
  KX_EndMemoryTracking();
  DebugMemory = 0;
  EXPECT_EQ(after, before);
  TW_InitializeCharacters();  // for the fixture to close
}

}  // namespace
