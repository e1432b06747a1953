/*
 * Plays sine tones through 3D DirectSound buffers, renders the mix and compares channel RMS
 * levels, so position, distance, cone, listener and reverb are judged by what is heard. Tone
 * starts a looping buffer; a test then changes a setting and calls Render, whose samples go to the
 * level checks. The listener and the primary buffer belong to the base fixture, and Reopen
 * replaces them in the middle of a test.
 */
#include <eax.h>

#include <cmath>

#include "directsound_fixture.h"
#include "sound_measure.h"

namespace {

using kxtest::ChannelRms;
using kxtest::SineSamples;
using kxtest::WavFormat;

// One channel, so a difference between left and right comes from the 3D processing and not from
// the samples.
const WavFormat kMonoFormat{1, 1, 44100, 16};

class Sound3DTest : public DirectSoundTest {
 protected:
  // A looping 3D tone and its 3D interface.
  IDirectSound3DBuffer* Tone() {
    // 44100 frames at 44100 a second hold 441 whole cycles of the 441 Hz sine, so the loop joins
    // without a click.
    IDirectSoundBuffer* b = MakeBuffer(DSBCAPS_CTRL3D, kMonoFormat, SineSamples(kMonoFormat, 441, 44100));
    tone_ = b;
    auto* b3d = Query<IDirectSound3DBuffer>(b, IID_IDirectSound3DBuffer);
    b->Play(0, 0, DSBPLAY_LOOPING);
    return b3d;
  }
  // Releases the object and everything made of it, and makes a new one.
  void Reopen() {
    // Interface pointers a test took before this call are dead after it and must be queried again.
    // The list is emptied and tone_ reset before SetUp, so nothing of the old object is carried
    // into the new one.
    DirectSoundTest::TearDown();
    made_.clear();
    tone_ = nullptr;
    DirectSoundTest::SetUp();
  }
  // Callers of Tone get only the 3D interface; this keeps the plain buffer for Stop and for
  // querying the property set.
  IDirectSoundBuffer* tone_ = nullptr;
};

TEST_F(Sound3DTest, ASoundOnTheLeftIsLouderLeftAndOnTheRightLouderRight) {
  IDirectSound3DBuffer* b = Tone();
  for (float x : {-5.0f, 5.0f}) {
    b->SetPosition(x, 0.0f, 0.0f, DS3D_IMMEDIATE);
    std::vector<float> heard = Render(0.2);
    // Measuring starts at frame 4096, about 93 ms in at 44100 a second, which leaves the change of
    // position time to settle.
    double left = ChannelRms(heard, 0, 4096), right = ChannelRms(heard, 1, 4096);
    if (x < 0) {
      EXPECT_GT(left, 2 * right) << x;
    } else {
      EXPECT_GT(right, 2 * left) << x;
    }
  }
}

TEST_F(Sound3DTest, ASoundAheadIsAheadWithAFlippedZAxis) {
  IDirectSound3DBuffer* b = Tone();
  // Facing -z, a sound at +x is on the listener's left.
  listener_->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_IMMEDIATE);
  b->SetPosition(5.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
  std::vector<float> heard = Render(0.2);
  EXPECT_GT(ChannelRms(heard, 0, 4096), 2 * ChannelRms(heard, 1, 4096));
}

// The process has one OpenAL listener and one reverb: what an object
// released before set must not be heard through the next.
TEST_F(Sound3DTest, ANewObjectIsHeardWithTheDefaultListenerVolumeAndNoReverb) {
  auto heard = [&] {  // a tone ahead, a little to the right: each channel's loudness
    IDirectSound3DBuffer* b = Tone();
    b->SetPosition(1.0f, 0.0f, 3.0f, DS3D_IMMEDIATE);
    // This stretch is thrown away, so the measured one does not include the move to the new
    // position.
    Render(0.05);
    std::vector<float> s = Render(0.2);
    tone_->Stop();
    return std::pair{ChannelRms(s, 0), ChannelRms(s, 1)};
  };
  const auto fresh = heard();
  // These two guard the ratios below: the first keeps them from dividing by near silence, the
  // second proves the tone is audibly off centre, so a listener left flipped would show up as
  // swapped channels.
  ASSERT_GT(fresh.first, 0.01);
  ASSERT_GT(fresh.second, 1.2 * fresh.first);

  listener_->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_IMMEDIATE);
  listener_->SetPosition(3.0f, 0.0f, -2.0f, DS3D_IMMEDIATE);
  listener_->SetDistanceFactor(0.1f, DS3D_IMMEDIATE);
  listener_->SetRolloffFactor(4.0f, DS3D_IMMEDIATE);
  listener_->SetDopplerFactor(3.0f, DS3D_IMMEDIATE);
  listener_->SetVelocity(0.0f, 0.0f, 50.0f, DS3D_IMMEDIATE);
  // Volume is in hundredths of a decibel: -2000 is -20 dB, a tenth of the amplitude, far outside
  // the 1% tolerance used below.
  ASSERT_EQ(primary_->SetVolume(-2000), DS_OK);
  auto* props = Query<IKsPropertySet>(tone_, IID_IKsPropertySet);
  EAX_REVERBPROPERTIES hangar{EAX_ENVIRONMENT_HANGAR, 1.0f, 10.0f, 0.3f};
  ASSERT_EQ(props->Set(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL, nullptr, 0, &hangar, sizeof(hangar)),
            DS_OK);
  Reopen();

  const auto next = heard();
  EXPECT_NEAR(next.first / fresh.first, 1.0, 0.01);
  EXPECT_NEAR(next.second / fresh.second, 1.0, 0.01);
  DS3DLISTENER l{sizeof(l)};
  ASSERT_EQ(listener_->GetAllParameters(&l), DS_OK);
  EXPECT_EQ(l.vOrientFront.z, 1.0f);
  EXPECT_EQ(l.flDistanceFactor, DS3D_DEFAULTDISTANCEFACTOR);
  // DSBVOLUME_MAX is 0, so a start value of 0 would hide a GetVolume that wrote nothing.
  LONG volume = -1;
  EXPECT_EQ(primary_->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, DSBVOLUME_MAX);
  EAX_REVERBPROPERTIES reverb{};
  // The second call of heard made a new tone_, and the earlier property set went with the old
  // object.
  props = Query<IKsPropertySet>(tone_, IID_IKsPropertySet);
  ASSERT_EQ(props->Get(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL, nullptr, 0, &reverb, sizeof(reverb),
                       nullptr),
            DS_OK);
  EXPECT_EQ(reverb.environment, DWORD(EAX_ENVIRONMENT_GENERIC));
}

TEST_F(Sound3DTest, DeferredValuesAreHeardOnlyAfterTheCommit) {
  IDirectSound3DBuffer* b = Tone();
  // Until the commit the sound stays at its default place, the listener's own position, and so is
  // equally loud in both channels.
  b->SetPosition(-5.0f, 0.0f, 0.0f, DS3D_DEFERRED);
  std::vector<float> before = Render(0.2);
  EXPECT_NEAR(ChannelRms(before, 0, 4096), ChannelRms(before, 1, 4096), 1e-3);
  listener_->CommitDeferredSettings();
  std::vector<float> after = Render(0.2);
  EXPECT_GT(ChannelRms(after, 0, 4096), 2 * ChannelRms(after, 1, 4096));
}

TEST_F(Sound3DTest, LoudnessFallsInverselyBetweenMinimumAndMaximumDistance) {
  IDirectSound3DBuffer* b = Tone();
  b->SetMinDistance(2.0f, DS3D_IMMEDIATE);
  b->SetMaxDistance(8.0f, DS3D_IMMEDIATE);
  auto level = [&](float z) {
    b->SetPosition(0.0f, 0.0f, z, DS3D_IMMEDIATE);
    Render(0.05);
    return ChannelRms(Render(0.1), 0);
  };
  // The gain is the minimum over the distance, with the distance held to 2..8: z = 1 counts as 2
  // and gives 2/2 = 1, z = 4 gives 2/4 = 0.5, and z = 16 counts as 8 and gives 2/8 = 0.25.
  double atMin = level(2.0f);
  EXPECT_NEAR(level(1.0f) / atMin, 1.0, 0.01) << "closer than the minimum stays as loud";
  EXPECT_NEAR(level(4.0f) / atMin, 0.5, 0.01);
  EXPECT_NEAR(level(16.0f) / atMin, 0.25, 0.01) << "beyond the maximum stays as at the maximum";
  b->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE);
  EXPECT_NEAR(level(16.0f) / atMin, 1.0, 0.01) << "3D processing off";
}

TEST_F(Sound3DTest, TheDefaultConeLeavesTheSoundUnattenuated) {
  IDirectSound3DBuffer* b = Tone();
  DS3DBUFFER p{sizeof(p)};
  ASSERT_EQ(b->GetAllParameters(&p), DS_OK);
  p.vPosition = {0.0f, 0.0f, 1.0f};
  std::vector<float> reference;
  ASSERT_EQ(b->SetAllParameters(&p, DS3D_IMMEDIATE), DS_OK);
  Render(0.05);
  reference = Render(0.1);
  // The cone has no width and points along +x while the listener lies towards -z, so the listener
  // is outside it. An outside volume of 0 means no attenuation, so the level must still match the
  // reference.
  p.dwInsideConeAngle = p.dwOutsideConeAngle = 0;
  p.lConeOutsideVolume = 0;
  p.vConeOrientation = {1.0f, 0.0f, 0.0f};
  ASSERT_EQ(b->SetAllParameters(&p, DS3D_IMMEDIATE), DS_OK);
  Render(0.05);
  EXPECT_NEAR(ChannelRms(Render(0.1), 0) / ChannelRms(reference, 0), 1.0, 0.01);
}

TEST_F(Sound3DTest, HangarReverbLeavesATailThatVolumeZeroRemoves) {
  std::vector<uint8_t> click = SineSamples(kMonoFormat, 1000, 441, 0.9);
  IDirectSoundBuffer* b = MakeBuffer(DSBCAPS_CTRL3D, kMonoFormat, click);
  auto* props = Query<IKsPropertySet>(b, IID_IKsPropertySet);
  ULONG support = 0;
  ASSERT_EQ(props->QuerySupport(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ENVIRONMENT, &support), DS_OK);
  EXPECT_EQ(support, ULONG(KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET));
  ASSERT_EQ(props->QuerySupport(DSPROPSETID_EAXBUFFER_ReverbProperties, DSPROPERTY_EAXBUFFER_REVERBMIX, &support),
            DS_OK);
  EXPECT_EQ(props->QuerySupport(DSPROPSETID_EAX_ReverbProperties, 5, &support), E_PROP_ID_UNSUPPORTED);
  // The count is one past the last valid environment, the smallest value that must be refused.
  DWORD env = EAX_ENVIRONMENT_COUNT;
  EXPECT_EQ(props->Set(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ENVIRONMENT, nullptr, 0, &env, 4),
            DSERR_INVALIDPARAM);

  auto tail = [&](float volume) {
    EAX_REVERBPROPERTIES all{EAX_ENVIRONMENT_HANGAR, volume, 10.0f, 0.3f};
    EXPECT_EQ(props->Set(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL, nullptr, 0, &all, sizeof(all)),
              DS_OK);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    std::vector<float> heard = Render(1.0);
    return ChannelRms(heard, 0, 44100 / 4);  // well after the 10 ms click
  };
  EXPECT_GT(tail(1.0f), 1e-3);
  // Lets the first run's reverb ring on for 3 s, so less of it is left to disturb the much
  // stricter limit of the second run.
  Render(3.0);
  EXPECT_LT(tail(0.0f), 1e-5);
}

}  // namespace
