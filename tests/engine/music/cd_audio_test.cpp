// CD audio on a test disc (an audio track, a data track, a long audio track)
// heard through the loopback device, and the path without a disc.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "CD_Audio.h"
#include "kxp/cdaudio_test.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"

namespace {

// Disc lengths below are counted in these frames, the unit of the last field of a TMSF position.
constexpr uint32_t kFrames = 75;  // a second of disc

// A 440 Hz tone at amplitude 0.5, one cycle's worth repeated by the disc.
std::vector<int16_t> Tone() {
  // One second of interleaved stereo. It holds 440 whole cycles, so the disc can repeat it without
  // a jump at the seam. A peak of 16384 out of 32768 gives the amplitude 0.5.
  std::vector<int16_t> pcm;
  for (int i = 0; i < 44100; ++i) {
    int16_t v = int16_t(16384 * std::sin(2 * M_PI * 440 * i / 44100.0));
    pcm.push_back(v);
    pcm.push_back(v);
  }
  return pcm;
}

class CdAudioTest : public ::testing::Test {
 protected:
  // CD_Globals is shared by all tests, so each one starts from zeroed state.
  void SetUp() override { std::memset(&CD_Globals, 0, sizeof(CD_Globals)); }
  void TearDown() override {
    CD_SetVolume(1.0f);
    CD_Close();
    kxp::cdtest::EjectDisc();
    MSG m;
    // Empties the thread's message queue: a leftover MM_MCINOTIFY would be taken by the next test
    // that looks for one.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Track 1 has 15 frames, 0.2 s. Track 3 has 252 * 75 + 30 = 18930 frames, which is 4:12:30.
  static void InsertDisc() {
    kxp::cdtest::InsertDisc({{true, kFrames / 5, Tone()},
                             {false, kFrames, {}},
                             {true, (4 * 60 + 12) * kFrames + 30, Tone()}});
  }
  // Rendering is also what moves playback on, so a call whose result is dropped just lets that
  // much sound pass.
  static double Level(double seconds) {
    return kxtest::ChannelRms(kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate)), 0);
  }
};

TEST_F(CdAudioTest, TrackPlaysFromItsStartToItsEnd) {
  InsertDisc();
  EXPECT_EQ(CD_Initialize(), 1);
  EXPECT_EQ(CD_Globals.Tracks, 3);
  EXPECT_EQ(CD_Globals.Volume, 1.0f);
  EXPECT_EQ(CD_Globals.Initialised, 1);
  ASSERT_EQ(CD_Play(3), 1);
  EXPECT_EQ(CD_Globals.Play.dwFrom, MCI_MAKE_TMSF(3, 0, 0, 0));
  EXPECT_EQ(CD_Globals.Play.dwTo, MCI_MAKE_TMSF(3, 4, 12, 30));
  EXPECT_EQ(CD_Globals.CurrentTrack, 3);
  EXPECT_EQ(CD_Globals.Playing, 1);
  // The RMS of a sine is its amplitude over the square root of 2, here about 0.354.
  EXPECT_NEAR(Level(0.3), 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_EQ(CD_Stop(), 0u);
  EXPECT_EQ(CD_Globals.Playing, 0);
  // Lets sound that was already queued at the stop run out before silence is measured.
  Level(0.1);
  EXPECT_LT(Level(0.1), 1e-4);
}

TEST_F(CdAudioTest, DataTrackIsRefusedAndNextAndPreviousStopAtTheEnds) {
  InsertDisc();
  CD_Initialize();
  EXPECT_EQ(CD_Play(2), 0);
  ASSERT_EQ(CD_Play(3), 1);
  // Track 3 is the last, so the call gives 0 and the current track stays.
  EXPECT_EQ(CD_Next(), 0);
  EXPECT_EQ(CD_Globals.CurrentTrack, 3);
  EXPECT_EQ(CD_Previous(), 0);  // track 2 holds data
  ASSERT_EQ(CD_Play(1), 1);
  EXPECT_EQ(CD_Previous(), 0);
  EXPECT_EQ(CD_Globals.CurrentTrack, 1);
}

TEST_F(CdAudioTest, EndOfTrackIsNotifiedToTheEngineWindow) {
  InsertDisc();
  CD_Initialize();
  ASSERT_EQ(CD_Play(1), 1);  // a fifth of a second
  MSG m{};
  // Nothing has been rendered yet, so the track cannot have ended. The 0.4 s rendered next is
  // twice its length.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
  Level(0.4);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(MCIDEVICEID(m.lParam), CD_Globals.Open.wDeviceID);
}

TEST_F(CdAudioTest, VolumeGoesToTheMixersCompactDiscLine) {
  InsertDisc();
  CD_Initialize();
  ASSERT_EQ(CD_SetVolume(0.5f), 1);
  MIXERCONTROLDETAILS_UNSIGNED value = {};
  // One channel is asked for, so a single value stands for the whole line.
  MIXERCONTROLDETAILS details = {sizeof(details), CD_Globals.CDVolume.dwControlID, 1, {}, sizeof(value), &value};
  ASSERT_EQ(mixerGetControlDetailsA(nullptr, &details, 0), 0u);
  // Half of the 65535 range is 32767.5, cut to a whole number.
  EXPECT_EQ(value.dwValue, 32767u);
  ASSERT_EQ(CD_Play(3), 1);
  EXPECT_NEAR(Level(0.3), 0.5 * 0.5 / std::sqrt(2.0), 0.02);
  // A volume above 1 is refused, yet the field keeps the value asked for.
  EXPECT_EQ(CD_SetVolume(1.5f), 0);
  EXPECT_EQ(CD_Globals.Volume, 1.5f);
}

TEST_F(CdAudioTest, WithoutADiscTheDeviceIsZeroAndEveryCallFails) {
  EXPECT_EQ(CD_Initialize(), 1);  // the mixer is there
  EXPECT_EQ(CD_Globals.Open.wDeviceID, 0u);
  EXPECT_EQ(CD_Globals.Tracks, 0);
  EXPECT_EQ(CD_Play(1), 0);
  EXPECT_EQ(CD_Next(), 0);
  EXPECT_EQ(CD_Stop(), DWORD(MCIERR_INVALID_DEVICE_ID));
  // Starts non-zero so that the 0 checked below must have been written by the failed open.
  MCIDEVICEID id = 7;
  EXPECT_NE(CD_Open(&id), 0u);
  EXPECT_EQ(id, 0u);
}

TEST(CdAudioDevice, UnknownIdsCommandsAndIndicesGiveErrors) {
  MCI_STATUS_PARMS status = {};
  status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
  EXPECT_EQ(mciSendCommandA(0, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)), DWORD(MCIERR_INVALID_DEVICE_ID));
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "waveaudio";
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&open)), DWORD(MCIERR_INVALID_DEVICE_NAME));
  kxp::cdtest::InsertDisc({{true, 75, {}}});
  open.lpstrDeviceType = "cdaudio";
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&open)), 0u);
  status.dwItem = MCI_STATUS_POSITION;
  // The disc inserted above has one track, so index 2 is past its end.
  status.dwTrack = 2;
  EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, DWORD_PTR(&status)),
            DWORD(MCIERR_OUTOFRANGE));
  EXPECT_EQ(mciSendCommandA(open.wDeviceID, 0x0999, 0, 0), DWORD(MCIERR_UNRECOGNIZED_COMMAND));
  EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
  kxp::cdtest::EjectDisc();

  MIXERCAPSA caps;
  EXPECT_EQ(mixerGetDevCapsA(5, &caps, sizeof(caps)), UINT(MMSYSERR_BADDEVICEID));
  MIXERLINEA line = {sizeof(line)};
  line.dwComponentType = 0x1234;
  EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), UINT(MIXERR_INVALLINE));
  // 70000 lies above the 16-bit maximum of 65535. The control id is a known one here, so the value
  // alone causes the error; the next call changes only the id.
  MIXERCONTROLDETAILS_UNSIGNED value = {70000};
  MIXERCONTROLDETAILS details = {sizeof(details), 3, 1, {}, sizeof(value), &value};
  EXPECT_EQ(mixerSetControlDetails(nullptr, &details, 0), UINT(MIXERR_INVALVALUE));
  details.dwControlID = 99;
  EXPECT_EQ(mixerSetControlDetails(nullptr, &details, 0), UINT(MIXERR_INVALCONTROL));
}

}  // namespace
