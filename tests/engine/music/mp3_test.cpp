// The music player: files heard through the loopback device at the player's
// volume, the source swap, the loop poll and files it cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "KX_MP3.h"
#include "dshow.h"
#include "kxp/media_test.h"
#include "kxp/sound_test.h"
#include "media_files.h"
#include "sound_measure.h"
#include "temp_folder.h"

namespace {

constexpr size_t kRate = kxp::soundtest::kRate;
constexpr double kToneRms = 0.5 / 1.41421356;

class Mp3Test : public kxtest::TempFolderTest {
 protected:
  Mp3Test() : TempFolderTest("mp3_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(dir_ / "Sound");
    ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "Sound" / "Track01.MP3", 2.0));
    ASSERT_EQ(KX_InitializeMP3(), S_OK);
  }
  void TearDown() override {
    KX_ShutdownMP3();
    EXPECT_EQ(kxp::mediatest::StreamingThreads(), 0);
    TempFolderTest::TearDown();
  }

  // The filters of the player's graph that are file sources.
  int SourceFilters() {
    IEnumFilters* list = nullptr;
    EXPECT_EQ(KXMP3_Globals.Graph->EnumFilters(&list), S_OK);
    int sources = 0;
    IBaseFilter* f = nullptr;
    while (list->Next(1, &f, nullptr) == S_OK) {
      IPin* pin = nullptr;
      if (f->FindPin(L"Output", &pin) == S_OK) {
        ++sources;
        pin->Release();
      }
      f->Release();
    }
    list->Release();
    return sources;
  }

  static std::vector<float> Render(double seconds) { return kxp::soundtest::Render(size_t(seconds * kRate)); }
};

TEST_F(Mp3Test, ToneIsHeardAtTheLevelsGainThroughAWindowsShapedName) {
  ASSERT_EQ(KX_PlayMP3("sound\\track01.mp3", 0), 0);
  EXPECT_EQ(KXMP3_Globals.Playing, 1);
  ASSERT_NE(KXMP3_Globals.Audio, nullptr);
  std::vector<float> full = Render(0.5);
  EXPECT_NEAR(kxtest::ChannelRms(full, 0, kRate / 10), kToneRms, 0.03);
  EXPECT_NEAR(kxtest::ZeroCrossings(full, 1), 440, 12);  // half a second: 2 x 440 x 0.5

  KX_SetMP3Volume(32);
  std::vector<float> half = Render(0.5);
  EXPECT_NEAR(kxtest::ChannelRms(half, 0, kRate / 10) / kxtest::ChannelRms(full, 0, kRate / 10), 0.459, 0.03);
}

TEST_F(Mp3Test, VolumeLevelsOutsideTheRangeAreClampedAndStored) {
  ASSERT_EQ(KX_PlayMP3("Sound/Track01.MP3", 0), 0);
  struct Case {
    int level;
    long volume;
  } cases[] = {{64, 0}, {63, 0}, {32, -677}, {1, -4143}, {0, -10000}, {-5, -10000}};
  for (const Case& c : cases) {
    KX_SetMP3Volume(c.level);
    long v = 1;
    ASSERT_EQ(KXMP3_Globals.Audio->get_Volume(&v), S_OK);
    EXPECT_EQ(v, c.volume) << c.level;
    EXPECT_EQ(KXMP3_Globals.Volume, c.level);
  }
}

TEST_F(Mp3Test, ThreeFilesLeaveOneSourceAndTheLastOneSounds) {
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "b.mp3", 1.0, 880));
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "c.mp3", 1.0, 220));
  for (const char* name : {"Sound/Track01.MP3", "b.mp3", "c.mp3"}) {
    ASSERT_EQ(KX_PlayMP3(name, 0), 0);
    Render(0.05);
  }
  EXPECT_EQ(SourceFilters(), 1);
  std::vector<float> heard = Render(0.5);
  EXPECT_NEAR(kxtest::ZeroCrossings(heard, 0), 220, 10);
}

TEST_F(Mp3Test, LoopPollRewindsAtTheEndAndOnlyWithLoopSet) {
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "short.mp3", 0.3));
  for (int loop : {1, 0}) {
    ASSERT_EQ(KX_PlayMP3("short.mp3", loop), 0);
    Render(0.6);
    LONGLONG current = -1, stop = -2;
    ASSERT_EQ(KXMP3_Globals.MediaSeeking->GetCurrentPosition(&current), S_OK);
    ASSERT_EQ(KXMP3_Globals.MediaSeeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(current, stop) << loop;
    KX_UpdateMP3();
    ASSERT_EQ(KXMP3_Globals.MediaSeeking->GetCurrentPosition(&current), S_OK);
    std::vector<float> after = Render(0.2);
    if (loop) {
      EXPECT_LT(current, stop);
      EXPECT_GT(kxtest::ChannelRms(after, 0), 0.2);
    } else {
      EXPECT_EQ(current, stop);
      EXPECT_LT(kxtest::ChannelRms(after, 0), 1e-4);
    }
  }
}

// The frame where the left channel first moves beyond a tenth of the tone.
size_t Onset(const std::vector<float>& heard) {
  for (size_t i = 0; i < heard.size() / 2; ++i)
    if (std::fabs(heard[i * 2]) > 0.05f) return i;
  return heard.size() / 2;
}

// An encoder's header may ask to skip more than the first frame's worth of
// samples (a 16 kHz song): the song is heard from its first sample at full
// level, as the same tone in a WAV file is, and a rewind lands there again.
TEST_F(Mp3Test, PlayAndRewindStartAtTheFirstDecodedSample) {
  ASSERT_TRUE(kxtest::MakeToneWav(dir_ / "low.wav", 0.4, 440, 2, 16000));
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "low.mp3", 0.4, 440, 2, 16000, "-V 4"));
  ASSERT_EQ(KX_PlayMP3("low.wav", 0), 0);
  const size_t peer = Onset(Render(0.2));
  ASSERT_LT(peer, kRate / 10);

  ASSERT_EQ(KX_PlayMP3("low.mp3", 1), 0);
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play == 0 ? "first play" : "rewound");
    const std::vector<float> heard = Render(0.6);
    const size_t onset = Onset(heard);
    EXPECT_NEAR(double(onset), double(peer), kRate / 1000.0);  // within a millisecond
    // The first 40 ms as loud as the 100 ms after them.
    const double first = kxtest::ChannelRms(heard, 0, onset, onset + kRate * 4 / 100);
    const double then = kxtest::ChannelRms(heard, 0, onset + kRate * 4 / 100, onset + kRate * 14 / 100);
    EXPECT_NEAR(first / then, 1.0, 0.1);
    KX_UpdateMP3();  // past the end: rewinds
  }
}

TEST_F(Mp3Test, MissingFileGivesTwoAndTheMusicGoesOn) {
  ASSERT_EQ(KX_PlayMP3("Sound/Track01.MP3", 0), 0);
  Render(0.1);
  EXPECT_EQ(KX_PlayMP3("Sound/None.mp3", 1), 2);
  EXPECT_EQ(KXMP3_Globals.Loop, 1);
  EXPECT_STREQ(KXMP3_Globals.FileName, "Sound/None.mp3");
  EXPECT_GT(kxtest::ChannelRms(Render(0.2), 0), 0.2);
}

TEST_F(Mp3Test, FilesThatAreNoMediaGiveZeroAndNoSound) {
  std::ofstream(dir_ / "empty.mp3");
  std::ofstream(dir_ / "text.mp3") << "not a sound at all";
  std::string truncated(1000, '\0');
  {
    std::ifstream in(dir_ / "Sound" / "Track01.MP3", std::ios::binary);
    in.read(truncated.data(), 1000);
  }
  std::ofstream(dir_ / "cut.mp3", std::ios::binary) << truncated;
  for (const char* name : {"empty.mp3", "text.mp3"}) {
    EXPECT_EQ(KX_PlayMP3(name, 1), 0) << name;
    EXPECT_LT(kxtest::ChannelRms(Render(0.1), 0), 1e-4) << name;
    EXPECT_EQ(kxp::mediatest::StreamingThreads(), 0) << name;
  }
  EXPECT_EQ(KX_PlayMP3("cut.mp3", 1), 0);
  Render(0.2);
}

TEST_F(Mp3Test, ASongThatTurnsFromStereoToMonoPlaysOnInBothSpeakers) {
  // Two songs joined byte for byte: the frames change their channel count
  // half-way, and the mono half is heard in both speakers at full level.
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "stereo.mp3", 0.5));
  ASSERT_TRUE(kxtest::MakeToneMp3(dir_ / "mono.mp3", 0.5, 440, 1));
  {
    std::ofstream joined(dir_ / "joined.mp3", std::ios::binary);
    for (const char* part : {"stereo.mp3", "mono.mp3"}) joined << std::ifstream(dir_ / part, std::ios::binary).rdbuf();
  }
  ASSERT_EQ(KX_PlayMP3("joined.mp3", 0), 0);
  std::vector<float> heard = Render(1.0);
  for (int channel : {0, 1}) {
    EXPECT_NEAR(kxtest::ChannelRms(heard, channel, kRate / 10, kRate * 4 / 10), kToneRms, 0.03) << channel;
    EXPECT_NEAR(kxtest::ChannelRms(heard, channel, kRate * 6 / 10, kRate * 9 / 10), kToneRms, 0.03) << channel;
  }
}

TEST_F(Mp3Test, WithoutSeekingPlayAndPollDoNothing) {
  KXMP3_Globals.MediaSeeking->Release();
  KXMP3_Globals.MediaSeeking = nullptr;
  EXPECT_EQ(KX_PlayMP3("Sound/Track01.MP3", 1), 0);
  KX_UpdateMP3();
  EXPECT_LT(kxtest::ChannelRms(Render(0.1), 0), 1e-4);
}

TEST(Mp3Uninitialised, StopAndVolumeOnlyStoreTheirValues) {
  std::memset(&KXMP3_Globals, 0, sizeof(KXMP3_Globals));
  KXMP3_Globals.Playing = 1;
  KX_StopMP3();
  KX_SetMP3Volume(12);
  EXPECT_EQ(KXMP3_Globals.Playing, 0);
  EXPECT_EQ(KXMP3_Globals.Volume, 12);
}

}  // namespace
