// WAV files for tests: the data writers' WAV writer, test tones as 16-bit
// samples, and files no reader may take.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datawriters/WavFile.h"

namespace kxtest {

using kxdata::WavBytes;
using kxdata::WavChunk;
using kxdata::WavFormat;
using kxdata::WriteBytes;

// `frames` frames of a sine of `hertz` at `amplitude` (0..1) in 16-bit PCM,
// the same sample on every channel.
std::vector<uint8_t> SineSamples(const WavFormat& format, double hertz, size_t frames, double amplitude = 0.5);

// Files no WAV reader may take, each named by its fault: empty, truncated,
// wrong magic, RIFF size 0 or 4, a chunk size near 4 GB, a short "fmt ",
// data before "fmt ", not PCM, no channels, rate 0, 24-bit, no data.
struct WavCase {
  const char* what;
  std::vector<uint8_t> bytes;
};
std::vector<WavCase> BrokenWavFiles();

}  // namespace kxtest
