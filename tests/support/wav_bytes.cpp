/*
 * Builds sound bytes in memory: a sine sample by sample, and broken files mostly cut or patched
 * from one good file, so each differs from it in little.
 */
#include "wav_bytes.h"

#include <cmath>

#include "byte_builder.h"

namespace kxtest {

std::vector<uint8_t> SineSamples(const WavFormat& format, double hertz, size_t frames, double amplitude) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2.0 * M_PI * hertz * double(i) / format.rate);
    for (int c = 0; c < format.channels; ++c) {
      // 8-bit WAV samples are unsigned around 128: a peak of 0.5 gives 191.5, rounded to 192. An
      // amplitude above 1 would not fit either cast.
      if (format.bits == 8) {
        b.push_back(uint8_t(std::lround(128.0 + v * 127.0)));
      } else {
        Put16(b, uint16_t(int16_t(std::lround(v * 32767.0))));
      }
    }
  }
  return b;
}

std::vector<WavCase> BrokenWavFiles() {
  const WavFormat pcm{1, 1, 22050, 16};
  const std::vector<uint8_t> data(100, 1);
  const std::vector<uint8_t> good = WavBytes(pcm, data);
  // Takes its bytes by value, so good stays whole for the next case.
  auto with = [](std::vector<uint8_t> b, size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes) b[at++] = uint8_t(v);
    return b;
  };
  std::vector<uint8_t> dataFirst;
  PutText(dataFirst, "RIFF");
  // The size counts "WAVE", the chunk header and 4 data bytes: 16.
  Put32(dataFirst, 4 + 8 + 4);
  PutText(dataFirst, "WAVEdata");
  Put32(dataFirst, 4);
  PutBytes(dataFirst, {0, 0, 0, 0});
  // Offset 4 holds the RIFF size and 16 the "fmt " size, low byte first: 0xFFFFFFF0 added to
  // offset 20 wraps to 4 in 32 bits.
  return {
      {"empty", {}},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"wrong magic", with(good, 8, {'W', 'A', 'V', 'X'})},
      {"RIFF size 4", with(std::vector<uint8_t>(good.begin(), good.begin() + 12), 4, {4, 0, 0, 0})},
      {"RIFF size 0", with(good, 4, {0, 0, 0, 0})},
      {"chunk size near 4 GB", with(good, 16, {0xF0, 0xFF, 0xFF, 0xFF})},
      {"fmt shorter than 16 bytes", with(good, 16, {14, 0, 0, 0})},
      {"data before fmt", dataFirst},
      {"not PCM", WavBytes({3, 1, 22050, 16}, data)},
      {"no channels", WavBytes({1, 0, 22050, 16}, data)},
      {"rate 0", WavBytes({1, 1, 0, 16}, data)},
      {"24-bit", WavBytes({1, 1, 22050, 24}, std::vector<uint8_t>(99))},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
  };
}

}  // namespace kxtest
