/*
 * Plays WAV files through sndPlaySoundA and checks both the loopback output and the list of
 * recorded calls. Each test writes files to its temporary folder, plays them by bare name and
 * renders a stretch to hear the result. The playing sound, the record and the KXP_TEST variable
 * belong to the whole process, so tests stop the sound, count from a known size and put the
 * variable back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "byte_builder.h"
#include "kxp/playsound_test.h"
#include "kxp/program.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"
#include "temp_folder.h"
#include "wav_bytes.h"

namespace {

constexpr UINT kAsyncNoWait = SND_ASYNC | SND_NOWAIT;

class PlaySoundTest : public kxtest::TempFolderTest {
 protected:
  PlaySoundTest() : TempFolderTest("kx_playsound_") {}
  void TearDown() override {
    // Stops what the test left playing, so that it is not heard in the next one, before the base
    // class finishes with the folder.
    sndPlaySoundA(nullptr, 0);
    TempFolderTest::TearDown();
  }
  // A file of one second of a tone.
  std::string Tone(const char* name, double hertz) {
    kxtest::WavFormat format{1, 1, 44100, 16};
    kxtest::WriteBytes(dir_ / name, kxtest::WavBytes(format, kxtest::SineSamples(format, hertz, 44100)));
    return name;
  }
};

TEST_F(PlaySoundTest, ANewSoundReplacesThePlayingOneAndNullStops) {
  // Earlier tests may have left records, so the calls below are counted from here.
  size_t before = kxp::SoundsPlayed().size();
  ASSERT_TRUE(sndPlaySoundA(Tone("low.wav", 100).c_str(), kAsyncNoWait));
  std::vector<float> low = kxp::soundtest::Render(4410);
  ASSERT_TRUE(sndPlaySoundA(Tone("high.wav", 1000).c_str(), kAsyncNoWait));
  std::vector<float> high = kxp::soundtest::Render(4410);
  // 4410 frames are a tenth of a second: 100 Hz makes 10 periods with two crossings each, so 20,
  // and 1000 Hz makes 200.
  EXPECT_NEAR(kxtest::ZeroCrossings(low, 0), 20, 2);
  EXPECT_NEAR(kxtest::ZeroCrossings(high, 0), 200, 2) << "the low tone no longer plays";
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  EXPECT_EQ(kxtest::ChannelRms(kxp::soundtest::Render(4410), 0), 0.0);

  std::vector<kxp::PlaySoundRecord> calls = kxp::SoundsPlayed();
  ASSERT_EQ(calls.size(), before + 3);
  EXPECT_EQ(calls[before].sound, "low.wav");
  EXPECT_EQ(calls[before + 1].flags, unsigned(kAsyncNoWait));
  // The call that stops the sound is recorded as well, with an empty name.
  EXPECT_EQ(calls[before + 2].sound, "");
}

TEST_F(PlaySoundTest, FilesThatAreNoPcmWavFilesGiveFalse) {
  for (const kxtest::WavCase& c : kxtest::BrokenWavFiles()) {
    kxtest::WriteBytes(dir_ / "bad.wav", c.bytes);
    EXPECT_FALSE(sndPlaySoundA("bad.wav", kAsyncNoWait)) << c.what;
  }
  EXPECT_FALSE(sndPlaySoundA("missing.wav", kAsyncNoWait));
  // A data chunk claiming more than the file holds plays what is there.
  kxtest::WavFormat pcm{1, 1, 22050, 16};
  std::vector<uint8_t> longer = kxtest::WavBytes(pcm, std::vector<uint8_t>(100, 1));
  // Byte 43 is the highest of the data chunk's little-endian size, so 100 becomes 0x7F000064, over
  // 2 GB.
  longer[43] = 0x7F;
  kxtest::WriteBytes(dir_ / "long.wav", longer);
  EXPECT_TRUE(sndPlaySoundA("long.wav", kAsyncNoWait));
}

TEST(PlaySound, SndPlaySoundRefusesAMissingFileAndStopsOnNull) {
  EXPECT_FALSE(sndPlaySoundA("C:\\no\\such.wav", SND_ASYNC | SND_NOWAIT));
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
}

// A played game keeps no list of its sounds: every click would lengthen it
// for as long as the game runs.
TEST_F(PlaySoundTest, CallsAreRecordedUnderTestOnly) {
  const std::string saved = std::getenv("KXP_TEST") ? std::getenv("KXP_TEST") : "";
  // Emptied first, so that any record found below comes from the calls in the loop.
  kxp::ClearSoundsPlayed();
  // The switch is off both when it is "0" and when it is not set.
  for (const char* test : {"0", static_cast<const char*>(nullptr)}) {
    test ? setenv("KXP_TEST", test, 1) : unsetenv("KXP_TEST");
    ASSERT_FALSE(kxp::UnderTest());
    sndPlaySoundA("missing.wav", kAsyncNoWait);
    sndPlaySoundA(nullptr, 0);
  }
  // The variable is put back before the list is read; one that was empty or unset ends up unset.
  saved.empty() ? unsetenv("KXP_TEST") : setenv("KXP_TEST", saved.c_str(), 1);
  EXPECT_TRUE(kxp::SoundsPlayed().empty());
  sndPlaySoundA(nullptr, 0);
  EXPECT_EQ(kxp::SoundsPlayed().size(), 1u) << "the tests' switch restored";
}

}  // namespace
