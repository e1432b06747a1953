// WAV files built in memory: a PCM header with any chunks around the data,
// and test tones as 16-bit samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kxtest {

struct WavFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// "RIFF" size "WAVE", a 16-byte "fmt " chunk and a "data" chunk of `data`.
std::vector<uint8_t> WavBytes(const WavFormat& format, const std::vector<uint8_t>& data);

// `frames` frames of a sine of `hertz` at `amplitude` (0..1) in 16-bit PCM,
// the same sample on every channel.
std::vector<uint8_t> SineSamples(const WavFormat& format, double hertz, size_t frames, double amplitude = 0.5);

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Files no WAV reader may take, each named by its fault: empty, truncated,
// wrong magic, RIFF size 0 or 4, a chunk size near 4 GB, a short "fmt ",
// data before "fmt ", not PCM, no channels, rate 0, 24-bit, no data.
struct WavCase {
  const char* what;
  std::vector<uint8_t> bytes;
};
std::vector<WavCase> BrokenWavFiles();

}  // namespace kxtest
