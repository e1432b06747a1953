#include <gtest/gtest.h>
#include <windows.h>

#include "byte_builder.h"
#include "kxp/playsound_test.h"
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
    sndPlaySoundA(nullptr, 0);
    TempFolderTest::TearDown();
  }
  // A file of one second of a tone.
  std::string Tone(const char* name, double hertz) {
    kxtest::WavSpec spec{1, 1, 44100, 16};
    kxtest::WriteBytes(dir_ / name, kxtest::WavBytes(spec, kxtest::SineSamples(spec, hertz, 44100)));
    return name;
  }
};

TEST_F(PlaySoundTest, ANewSoundReplacesThePlayingOneAndNullStops) {
  size_t before = kxp::SoundsPlayed().size();
  ASSERT_TRUE(sndPlaySoundA(Tone("low.wav", 100).c_str(), kAsyncNoWait));
  std::vector<float> low = kxp::soundtest::Render(4410);
  ASSERT_TRUE(sndPlaySoundA(Tone("high.wav", 1000).c_str(), kAsyncNoWait));
  std::vector<float> high = kxp::soundtest::Render(4410);
  EXPECT_NEAR(kxtest::ZeroCrossings(low, 0), 20, 2);
  EXPECT_NEAR(kxtest::ZeroCrossings(high, 0), 200, 2) << "the low tone no longer plays";
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  EXPECT_EQ(kxtest::ChannelRms(kxp::soundtest::Render(4410), 0), 0.0);

  std::vector<kxp::PlaySoundRecord> calls = kxp::SoundsPlayed();
  ASSERT_EQ(calls.size(), before + 3);
  EXPECT_EQ(calls[before].sound, "low.wav");
  EXPECT_EQ(calls[before + 1].flags, unsigned(kAsyncNoWait));
  EXPECT_EQ(calls[before + 2].sound, "");
}

TEST_F(PlaySoundTest, FilesThatAreNoPcmWavFilesGiveFalse) {
  using kxtest::WavBytes;
  kxtest::WavSpec pcm{1, 1, 22050, 16};
  std::vector<uint8_t> data(100, 1);
  auto with = [](std::vector<uint8_t> b, size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes) b[at++] = uint8_t(v);
    return b;
  };
  std::vector<uint8_t> good = WavBytes(pcm, data);
  std::vector<uint8_t> dataFirst;
  kxtest::PutText(dataFirst, "RIFF");
  kxtest::Put32(dataFirst, 4 + 8 + 2);
  kxtest::PutText(dataFirst, "WAVEdata");
  kxtest::Put32(dataFirst, 2);
  kxtest::PutBytes(dataFirst, {0, 0});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"wrong magic", with(good, 0, {'R', 'I', 'F', 'X'})},
      {"RIFF size 4", with(std::vector<uint8_t>(good.begin(), good.begin() + 12), 4, {4, 0, 0, 0})},
      {"RIFF size 0", with(good, 4, {0, 0, 0, 0})},
      {"fmt size near 4 GB", with(good, 16, {0xF8, 0xFF, 0xFF, 0xFF})},
      {"fmt shorter than 16 bytes", with(good, 16, {14, 0, 0, 0})},
      {"data before fmt", dataFirst},
      {"not PCM", WavBytes({2, 1, 22050, 16}, data)},
      {"no channels", WavBytes({1, 0, 22050, 16}, data)},
      {"rate 0", WavBytes({1, 1, 0, 16}, data)},
      {"24-bit", WavBytes({1, 1, 22050, 24}, std::vector<uint8_t>(99))},
  };
  for (const Case& c : cases) {
    kxtest::WriteBytes(dir_ / "bad.wav", c.bytes);
    EXPECT_FALSE(sndPlaySoundA("bad.wav", kAsyncNoWait)) << c.what;
  }
  EXPECT_FALSE(sndPlaySoundA("missing.wav", kAsyncNoWait));
  // A data chunk claiming more than the file holds plays what is there.
  kxtest::WriteBytes(dir_ / "long.wav", with(good, 40, {0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_TRUE(sndPlaySoundA("long.wav", kAsyncNoWait));
}

}  // namespace
