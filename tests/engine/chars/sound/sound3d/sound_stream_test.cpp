/*
 * Plays WAV songs through the streaming calls and checks the rendered output. Each test writes its
 * files into dir_, loads them with SND_LoadStreamingSong, which returns 1 or 0, and pulls sound
 * with Render as interleaved left and right floats. Covered are sample-exact looping, empty and
 * refused files, and one song taking over from another.
 */
#include <cmath>

#include "byte_builder.h"
#include "sound_fixture.h"
#include "sound_measure.h"

namespace {

const kxtest::WavFormat kSongFormat{1, 2, 44100, 16};

// Frame i of the song as the loopback device renders it (left, right).
float SongSample(const std::vector<uint8_t>& pcm, size_t frame, int channel) {
  // Two channels of two bytes each: frame 5, right channel, starts at byte (5 * 2 + 1) * 2 = 22.
  size_t at = (frame * 2 + size_t(channel)) * 2;
  // The low byte comes first. Going through int16_t restores the sign: bytes 00 C0 make 49152,
  // which becomes -16384 and then -0.5.
  return int16_t(uint16_t(pcm[at] | pcm[at + 1] << 8)) / 32768.0f;
}

using SoundStream = SoundTest;

TEST_F(SoundStream, ASongLoopsSeamlesslyFromItsFirstFrame) {
  // Three seconds of a slowly gliding tone, different on each channel, so
  // that any slip or gap shows in the samples.
  const size_t frames = 3 * 44100;
  std::vector<uint8_t> pcm;
  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / 44100.0;
    kxtest::Put16(pcm, uint16_t(int16_t(std::lround(12000 * std::sin(2 * M_PI * (200 + 40 * t) * t)))));
    // A sawtooth from -15000 to 14999. The 132300 frames are no multiple of 30000, so the loop
    // point falls in mid-ramp, where a slip would show.
    kxtest::Put16(pcm, uint16_t(int16_t(i % 30000) - 15000));
  }
  kxtest::WriteBytes(dir_ / "song.wav", kxtest::WavBytes(kSongFormat, pcm));
  ASSERT_EQ(SND_LoadStreamingSong((dir_ / "song.wav").string().c_str()), 1);
  // Ten seconds hold three full passes and a third of a fourth, so three loop points are crossed.
  std::vector<float> heard = Render(10.0);
  size_t mismatches = 0;
  // All mismatches are counted, but just the first five are printed.
  for (size_t i = 0; i < heard.size() / 2; ++i)
    for (int c = 0; c < 2; ++c)
      if (std::fabs(heard[i * 2 + c] - SongSample(pcm, i % frames, c)) > 1e-6f && mismatches++ < 5)
        ADD_FAILURE() << "frame " << i << " channel " << c;
  EXPECT_EQ(mismatches, 0u);
  SND_StopStreamingSong();
  EXPECT_EQ(kxtest::ChannelRms(Render(0.2), 0), 0.0);
}

TEST_F(SoundStream, EmptyOrBrokenSongsEndWithoutHanging) {
  kxtest::WriteBytes(dir_ / "empty.wav", kxtest::WavBytes(kSongFormat, {}));
  ASSERT_EQ(SND_LoadStreamingSong((dir_ / "empty.wav").string().c_str()), 1);
  EXPECT_EQ(kxtest::ChannelRms(Render(2.5), 0), 0.0) << "silence, refilled without end";

  for (const kxtest::WavCase& c : kxtest::BrokenWavFiles()) {
    kxtest::WriteBytes(dir_ / "bad.wav", c.bytes);
    EXPECT_EQ(SND_LoadStreamingSong((dir_ / "bad.wav").string().c_str()), 0) << c.what;
  }
  EXPECT_EQ(SND_LoadStreamingSong((dir_ / "missing.wav").string().c_str()), 0);
  EXPECT_EQ(kxtest::ChannelRms(Render(0.2), 0), 0.0) << "a failed load leaves no song playing";
}

TEST_F(SoundStream, ANewSongReplacesThePlayingOne) {
  kxtest::WavFormat mono{1, 1, 22050, 16};
  kxtest::WriteBytes(dir_ / "a.wav", kxtest::WavBytes(mono, kxtest::SineSamples(mono, 100, 22050)));
  kxtest::WriteBytes(dir_ / "b.wav", kxtest::WavBytes(mono, kxtest::SineSamples(mono, 1000, 22050)));
  ASSERT_EQ(SND_LoadStreamingSong((dir_ / "a.wav").string().c_str()), 1);
  Render(1.2);
  ASSERT_EQ(SND_LoadStreamingSong((dir_ / "b.wav").string().c_str()), 1);
  std::vector<float> heard = Render(1.5);
  // A 1000 Hz sine crosses zero 2000 times a second, so 1.5 seconds give 3000; the old 100 Hz song
  // would give about 300.
  EXPECT_NEAR(kxtest::ZeroCrossings(heard, 0), 3000, 10);
}

}  // namespace
