/*
 * Checks the EAX environment tables, the preset layout and the audible reverb. The reverb test
 * depends on order: SND_TestEAXPresent has to succeed before an environment can take effect, and
 * the volume is set after the environment.
 */
#include <cstring>

#include "sound_fixture.h"
#include "sound_measure.h"

namespace {

using SoundEax = SoundTest;

TEST_F(SoundEax, EnvironmentNamesFollowTheEnvironmentNumbers) {
  EXPECT_STREQ(EnvironmentName[EAX_ENVIRONMENT_GENERIC], "EAX_ENVIRONMENT_GENERIC");
  EXPECT_STREQ(EnvironmentName[EAX_ENVIRONMENT_HANGAR], "EAX_ENVIRONMENT_HANGAR");
  EXPECT_STREQ(EnvironmentName[EAX_ENVIRONMENT_PSYCHOTIC], "EAX_ENVIRONMENT_PSYCHOTIC");
  for (int i = 0; i < EAX_ENVIRONMENT_COUNT; ++i) EXPECT_EQ(EnvironmentValue[i], i);
  SND_EAXPreset preset;
  static_assert(sizeof(preset) == 16);
  SND_EAXMakePreset(&preset, EAX_ENVIRONMENT_CAVE, 0.5f, 2.0f, 1.0f);
  EXPECT_EQ(preset.environment, DWORD(EAX_ENVIRONMENT_CAVE));
  EXPECT_EQ(preset.fDamping, 1.0f);
}

TEST_F(SoundEax, AHangarGivesAClickAReverbTailThatVolumeZeroRemoves) {
  SND_EAXSetEnvironment(EAX_ENVIRONMENT_HANGAR);  // nothing yet: no property set is held
  ASSERT_EQ(SND_TestEAXPresent(), 1);
  kxtest::WavFormat format{1, 1, 44100, 16};
  int32_t click = Load("click.wav", format, kxtest::SineSamples(format, 1000, 441, 0.9));
  // Plays the click in a new record on each call and measures only from a quarter of a second on.
  // The 10 ms click is over by then, so what remains is reverb.
  auto tail = [&] {
    SND_3DSound* s = SND_Initialize3DSound(click, 0);
    SND_Play3DSound(s);
    return kxtest::ChannelRms(Render(1.0), 0, 44100 / 4);
  };
  EXPECT_LT(tail(), 1e-6) << "no reverb before an environment is set";
  SND_EAXSetEnvironment(EAX_ENVIRONMENT_HANGAR);
  SND_EAXSetVolume(1.0f);
  EXPECT_GT(tail(), 1e-3);
  SND_EAXSetVolume(0.0f);
  // Lets the reverb still sounding from the previous click die away before the next measurement.
  Render(1.0);
  EXPECT_LT(tail(), 1e-6);
}

}  // namespace
