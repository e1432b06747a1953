#include "kxp/modules_test.h"
#include "sound_fixture.h"

namespace {

using SoundDevice = SoundTest;

TEST_F(SoundDevice, WithoutASoundDeviceStartUpFailsAndLaterCallsDoNothing) {
  SND_Free3DSoundList();
  SND_FreeWAVList();
  SND_CloseSound();
  kxp::soundtest::SetSoundDeviceMissing(true);
  EXPECT_EQ(SND_InitializeSound(), 0);
  kxp::soundtest::SetSoundDeviceMissing(false);
  SND_AllocateWAVList(kWavs);
  SND_Allocate3DSoundList(kSounds);
  EXPECT_EQ(LoadTone(), -1);
  EXPECT_EQ(SND_TestEAXPresent(), 0);
  EXPECT_EQ(SND_LoadStreamingSong("song.wav"), 0);
  SND_SetListenerPosition(1, 2, 3);
  SND_Update3DSounds();
  EXPECT_TRUE(kxtest::Fatals().empty());
}

// A listener whose parameters cannot be set is reported; when the handler
// returns, start-up goes on without it, so no later listener call reaches it.
TEST_F(SoundDevice, AListenerThatRefusesItsParametersIsDropped) {
  SND_Free3DSoundList();
  SND_FreeWAVList();
  SND_CloseSound();
  kxp::soundtest::RefuseListenerParameters(true);
  const int32_t started = SND_InitializeSound();
  kxp::soundtest::RefuseListenerParameters(false);
  EXPECT_EQ(started, 1);
  ASSERT_EQ(kxtest::Fatals().size(), 1u);
  EXPECT_EQ(kxtest::Fatals()[0].message, "Could not SetAllParameters for 3D Listener");
  EXPECT_EQ(SND_Sound().Listener, nullptr);
  SND_AllocateWAVList(kWavs);
  SND_Allocate3DSoundList(kSounds);
  SND_SetListenerPosition(1, 2, 3);
  SND_Update3DSounds();
}

TEST_F(SoundDevice, ChannelsAreSizedBySettingNotByTheCount) {
  SND_MaxChannels = 5;
  SND_AllocateChannelList(8);
  for (int i = 0; i < 5; ++i) SND_ChannelList[i].InUse = 1;
  EXPECT_EQ(SND_FindFreeChannel(), -1);
  SND_ChannelList[3].InUse = 0;
  EXPECT_EQ(SND_FindFreeChannel(), 3);
}

using SoundDeviceDeathTest = SoundTest;

TEST_F(SoundDeviceDeathTest, AMissingDirectSoundLibraryEndsTheProcessAfterTheBox) {
  // A fresh process for the child: a forked one inherits the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kxp::SetModuleMissing("dsound.dll", true);
        SND_InitializeSound();
      },
      ::testing::ExitedWithCode(255), "");
}

}  // namespace
