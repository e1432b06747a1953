#include "KX_Globals.h"
#include "SND_SoundInternal.h"
#include "game_functions_fixture.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"
#include "wav_bytes.h"

namespace {

using kxtest::ChannelRms;

// The sound layer open on the loopback device with a WAV list holding a
// second of a 441 Hz tone ("hum.wav"), and a 3D sound list.
class AmbientSound : public GameFunctionTest {
 protected:
  void SetUp() override {
    GameFunctionTest::SetUp();
    KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
    ASSERT_EQ(SND_InitializeSound(), 1);
    SND_AllocateWAVList(4);
    SND_Allocate3DSoundList(4);
    const kxtest::WavFormat format{1, 1, 44100, 16};
    kxtest::WriteBytes("hum.wav", kxtest::WavBytes(format, kxtest::SineSamples(format, 441, 44100)));
    char name[] = "hum.wav";
    ASSERT_GE(SND_LoadWAV(name), 0);
    type_ = Class("AmbientSound", sizeof(TW_AmbientSoundData));
    TW_InitializeGameFunctions();
  }

  void TearDown() override {
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    SND_Free3DSoundList();
    SND_FreeWAVList();
    SND_CloseSound();
    SND_Sound() = SND_SoundState{};
    Use3DSound = 1;
    GameFunctionTest::TearDown();
  }

  // An instance at (x, 0, 0) whose start plays the named sound (the start
  // callback runs as it is added, so the block is filled and it starts again).
  OM_Entity* Place(float x, const char* sound) {
    OM_Entity* e = Add(type_, x, 0, 0);
    TW_AmbientSoundData& d = Data<TW_AmbientSoundData>(e);
    d = {1.0f, 5.0f, 1000.0f, {}};
    Name(d.Sound, sound);
    type_->Start(e);
    return e;
  }

  static std::vector<float> Render(double seconds) {
    return kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate));
  }

  static int32_t Playing() {
    int32_t n = 0;
    for (int32_t i = 0; i < SND_Max3DSound; ++i) n += SND_3DSoundList[i].InUse;
    return n;
  }

  OM_Object* type_ = nullptr;
};

TEST_F(AmbientSound, ItIsHeardFromItsSideAndFollowsItsEntity) {
  OM_Entity* e = Place(-50, "HUM.WAV");
  EXPECT_STREQ(Data<TW_AmbientSoundData>(e).Sound, "hum.wav") << "lower-cased where it lies";
  ASSERT_EQ(Playing(), 1);
  SND_Update3DSounds();
  Render(0.05);
  const std::vector<float> left = Render(0.2);
  EXPECT_GT(ChannelRms(left, 0), 2 * ChannelRms(left, 1));
  OM_PositionEntity(e, 50, 0, 0);
  SND_Update3DSounds();
  Render(0.05);
  const std::vector<float> right = Render(0.2);
  EXPECT_GT(ChannelRms(right, 1), 2 * ChannelRms(right, 0));
}

TEST_F(AmbientSound, AMissingSoundOrBlockPlaysNothingAndNoEntityPlaysUnattached) {
  Place(0, "nothere.wav");
  OM_Entity* e = Add(type_, 0, 0, 0);
  type_->CustomSize = 4;  // too small to hold the fields
  type_->Start(e);
  EXPECT_EQ(Playing(), 0);
  type_->CustomSize = sizeof(TW_AmbientSoundData);

  OM_Object* bare = AddType("AmbientSound");  // no mesh, no icon: no engine entity
  bare->CustomSize = sizeof(TW_AmbientSoundData);
  TW_InitializeGameFunctions();
  OM_Entity* silent = Add(bare, 0, 0, 0);
  ASSERT_EQ(silent->Entity, nullptr);
  Data<TW_AmbientSoundData>(silent) = {1.0f, 5.0f, 1000.0f, {}};
  Name(Data<TW_AmbientSoundData>(silent).Sound, "hum.wav");
  bare->Start(silent);
  ASSERT_EQ(Playing(), 1);
  for (int32_t i = 0; i < SND_Max3DSound; ++i) {
    if (SND_3DSoundList[i].InUse) {
      EXPECT_EQ(SND_3DSoundList[i].Entity, nullptr);
    }
  }
  const std::vector<float> heard = Render(0.2);
  EXPECT_GT(ChannelRms(heard, 0) + ChannelRms(heard, 1), 0.01);
}

}  // namespace
