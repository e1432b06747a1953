/*
 * Checks 3D sound records from creation to release, partly by their fields and partly by rendering
 * the loopback output and comparing the loudness of its two channels. A record is made from a
 * loaded WAV, placed, given a distance and played, which takes a channel if one is free.
 * SND_Update3DSounds then does the recurring work: it follows entities, silences looping sounds
 * out of range, starts them again in range and frees finished one-shot sounds. Records and
 * channels are global lists, so the tests that count channels depend on the order of the calls.
 */
#include "KX_Entity.h"
#include "sound_fixture.h"
#include "sound_measure.h"

namespace {

using kxtest::ChannelRms;

// Adds one loaded tone, which the tests share as their WAV entry; the base class frees it with the
// WAV list.
class Sound3D : public SoundTest {
 protected:
  void SetUp() override {
    // The base must run first, because it opens the sound layer and allocates the WAV list that
    // the tone is loaded into.
    SoundTest::SetUp();
    wav_ = LoadTone();
    ASSERT_GE(wav_, 0);
  }
  int32_t wav_ = -1;
};

TEST_F(Sound3D, ANewRecordTakesTheDefaults) {
  SND_3DSound* s = SND_Initialize3DSound(wav_, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, &SND_3DSoundList[0]);
  EXPECT_EQ(s->InUse, 1);
  EXPECT_EQ(s->Playing, 0);
  // A record holds no channel until it is played.
  EXPECT_EQ(s->Channel, -1);
  EXPECT_EQ(s->WAVIndex, wav_);
  EXPECT_EQ(SND_BufferGetVolume(s->Buffer), 0);
  // DirectSound requires the structure's size in its first member before the call and refuses the
  // structure without it.
  DS3DBUFFER p{sizeof(p)};
  ASSERT_EQ(s->Buffer3D->GetAllParameters(&p), DS_OK);
  EXPECT_EQ(p.flMinDistance, 1.0f);
  EXPECT_EQ(p.flMaxDistance, 1e9f);
  EXPECT_EQ(p.dwInsideConeAngle, 0u);
  EXPECT_EQ(p.dwOutsideConeAngle, 0u);
  EXPECT_EQ(p.lConeOutsideVolume, 0);
  EXPECT_EQ(p.vConeOrientation.x, 1.0f);
  SND_Set3DSoundVolume(s, 0.5f);
  // The volume is scaled to levels 0 to 63 and cut: 0.5 * 63 = 31.5 gives level 31.
  EXPECT_EQ(SND_BufferGetVolume(s->Buffer), SND_VolumeOfLevel(31));
  EXPECT_EQ(SND_Initialize3DSound(wav_ + 1, 0), nullptr) << "a free WAV entry";
  EXPECT_EQ(SND_Initialize3DSound(-1, 0), nullptr);
  // kWavs is one past the last valid WAV index.
  EXPECT_EQ(SND_Initialize3DSound(kWavs, 0), nullptr);
}

TEST_F(Sound3D, PositionVolumeAndDistanceAreHeardAsComputed) {
  SND_3DSound* s = SND_Initialize3DSound(wav_, 1);
  SND_Set3DSoundPosition(s, -5.0f, 0.0f, 0.0f);
  SND_Set3DSoundDistance(s, 5.0f, 100.0f);
  SND_Play3DSound(s);
  std::vector<float> left = Render(0.2);
  EXPECT_GT(ChannelRms(left, 0, 4096), 2 * ChannelRms(left, 1, 4096));
  SND_Set3DSoundPosition(s, 5.0f, 0.0f, 0.0f);
  SND_Update3DSounds();
  std::vector<float> right = Render(0.2);
  EXPECT_GT(ChannelRms(right, 1, 4096), 2 * ChannelRms(right, 0, 4096));
  // The small addition keeps 32 / 63 * 63 from rounding to just under 32, which would be cut to
  // level 31.
  SND_Set3DSoundVolume(s, 32.0f / 63.0f + 1e-4f);
  std::vector<float> level32 = Render(0.2);
  // Level 32 is -677 hundredths of a decibel, and 10^(-6.77 / 20) is about 0.459.
  EXPECT_NEAR(ChannelRms(level32, 1, 4096) / ChannelRms(right, 1, 4096), 0.459, 0.005);
  SND_Set3DSoundVolume(s, 1.0f);
  SND_Set3DSoundPosition(s, 10.0f, 0.0f, 0.0f);  // twice the minimum distance: half as loud
  SND_Update3DSounds();
  // The output just after the change is thrown away, so that only the new level is measured.
  Render(0.05);
  EXPECT_NEAR(ChannelRms(Render(0.2), 1) / ChannelRms(right, 1, 4096), 0.5, 0.01);
  SND_Silence3DSound(s);
  EXPECT_EQ(ChannelRms(Render(0.1), 1), 0.0);
}

// A looping record given no distance keeps the 3D buffer's default maximum
// for culling, not whatever the record held before.
TEST_F(Sound3D, ASoundFollowsItsEntity) {
  KX_Entity entity{};
  entity.Transform.Position[0] = -5.0f;
  SND_3DSound* s = SND_Initialize3DSound(wav_, 1);
  SND_AttachToEntity(s, &entity);
  SND_Play3DSound(s);
  // The entity moves after it was attached and the record is not told, so the update has to read
  // the position from the entity itself.
  entity.Transform.Position[0] = 5.0f;
  SND_Update3DSounds();
  EXPECT_EQ(s->LastPosition[0], -5.0f);
  // The velocity is the step between the two positions: 5 - (-5) = 10.
  EXPECT_EQ(s->Velocity[0], 10.0f);
  std::vector<float> heard = Render(0.2);
  EXPECT_GT(ChannelRms(heard, 1, 4096), 2 * ChannelRms(heard, 0, 4096));
}

TEST_F(Sound3D, WithAllChannelsTakenSoundsWaitAndLoopingOnesAreRetried) {
  // The setting has to be changed before the list is allocated, since it and not the argument 8
  // decides how many channels there are.
  SND_MaxChannels = 2;
  SND_AllocateChannelList(8);
  SND_3DSound* a = SND_Initialize3DSound(wav_, 1);
  SND_3DSound* b = SND_Initialize3DSound(wav_, 1);
  SND_3DSound* looping = SND_Initialize3DSound(wav_, 1);
  SND_3DSound* once = SND_Initialize3DSound(wav_, 0);
  for (SND_3DSound* s : {a, b, looping}) SND_Set3DSoundDistance(s, 1.0f, 100.0f);
  SND_Play3DSound(a);
  SND_Play3DSound(b);
  SND_Play3DSound(looping);
  SND_Play3DSound(once);
  EXPECT_EQ(looping->Playing, 0);
  EXPECT_EQ(once->Playing, 0);
  EXPECT_EQ(looping->InUse, 1);
  SND_Stop3DSound(a);
  EXPECT_EQ(a->InUse, 0);
  EXPECT_EQ(a->Buffer, nullptr);
  SND_Update3DSounds();
  EXPECT_EQ(looping->Playing, 1) << "retried while in range";
  // Stopping `a` gave back channel 0, and the retry takes the first free one.
  EXPECT_EQ(looping->Channel, 0);
  EXPECT_EQ(once->Playing, 0) << "a one-shot sound is not retried";
  EXPECT_EQ(once->InUse, 1);
}

// At exactly the maximum distance of 10 a sound stays as it was: 9 starts it, 11 silences it, and
// 10 does neither.
TEST_F(Sound3D, CullingComparesStrictlyWithTheMaximumDistance) {
  struct Case {
    const char* what;
    float x;
    int32_t playingBefore, playingAfter;
  } cases[] = {
      {"inside restarts", 9.0f, 0, 1},      {"inside keeps playing", 9.0f, 1, 1},
      {"equal does not restart", 10.0f, 0, 0}, {"equal is not silenced", 10.0f, 1, 1},
      {"outside is silenced", 11.0f, 1, 0}, {"outside stays silent", 11.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SND_3DSound* s = SND_Initialize3DSound(wav_, 1);
    SND_Set3DSoundDistance(s, 1.0f, 10.0f);
    if (c.playingBefore) {
      SND_Play3DSound(s);  // at the listener
      ASSERT_EQ(s->Playing, 1) << c.what;
    }
    SND_Set3DSoundPosition(s, c.x, 0.0f, 0.0f);
    SND_Update3DSounds();
    EXPECT_EQ(s->Playing, c.playingAfter) << c.what;
    // Culling only silences; the record stays in use so that it can start again later.
    EXPECT_EQ(s->InUse, 1) << c.what;
    // Gives the record and its channel back before the next case.
    SND_Stop3DSound(s);
  }
}

TEST_F(Sound3D, FinishedOneShotSoundsFreeThemselvesAndFlushingFreesEveryChannel) {
  kxtest::WavFormat format{1, 1, 44100, 16};
  // 441 samples at 44100 Hz last 10 ms, so rendering 0.1 s runs well past the end.
  int32_t click = Load("click.wav", format, kxtest::SineSamples(format, 1000, 441));
  SND_3DSound* once = SND_Initialize3DSound(click, 0);
  SND_Play3DSound(once);
  Render(0.1);
  SND_Update3DSounds();
  EXPECT_EQ(once->InUse, 0);
  EXPECT_EQ(SND_FindFreeChannel(), 0);

  // A sound that ended between two updates still holds its channel; a
  // flush frees the channel with the record.
  SND_3DSound* ended = SND_Initialize3DSound(click, 0);
  SND_3DSound* silenced = SND_Initialize3DSound(wav_, 1);
  SND_Play3DSound(ended);
  SND_Play3DSound(silenced);
  SND_Silence3DSound(silenced);
  Render(0.1);
  SND_Flush3DSoundList();
  EXPECT_EQ(SND_ChannelList[0].InUse, 0);
  EXPECT_EQ(silenced->Buffer, nullptr);
  EXPECT_EQ(SND_FindFree3DSound(), 0);
}

TEST_F(Sound3D, WithUse3DSoundOffThereIsNoListenerNoCullingAndNoDistance) {
  SND_3DSoundList[0] = SND_3DSound{};
  SND_Free3DSoundList();
  SND_FreeWAVList();
  SND_CloseSound();
  // The flag is read at start-up, so the layer the fixture opened is closed first and opened again
  // with the flag off. The fixture's TearDown sets it back to 1.
  Use3DSound = 0;
  ASSERT_EQ(SND_InitializeSound(), 1);
  EXPECT_EQ(SND_Sound().Listener, nullptr);
  SND_AllocateWAVList(kWavs);
  SND_Allocate3DSoundList(kSounds);
  // The WAV list was freed above, so wav_ is no longer valid and the tone is loaded again.
  SND_3DSound* s = SND_Initialize3DSound(LoadTone(), 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Buffer3D, nullptr);
  float limit = s->MaxDistanceSquared;
  SND_Set3DSoundDistance(s, 1.0f, 2.0f);
  EXPECT_EQ(s->MaxDistanceSquared, limit);
  // The listener is 100 away from the sound, far beyond the distance of 2 asked for above, which
  // would silence it if culling were on.
  SND_SetListenerPosition(100.0f, 0.0f, 0.0f);
  SND_Play3DSound(s);
  SND_Update3DSounds();
  EXPECT_EQ(s->Playing, 1) << "never culled";
  std::vector<float> heard = Render(0.2);
  EXPECT_GT(ChannelRms(heard, 0, 4096), 0.1) << "flat, at full volume";
}

}  // namespace
