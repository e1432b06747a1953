// WAV seeds shared by the WAV targets, made by the data writers' WAV writer:
// PCM of each depth and channel count, a LIST chunk of odd size first, and
// extra format bytes.
#pragma once

#include "datawriters/WavFile.h"
#include "fuzz_input.h"

namespace kxfuzz {

// `frames` frames of a ramp at 11025 Hz.
inline Bytes WavSeed(int channels, int bits, size_t frames, uint16_t extraFormatBytes = 0,
                     const std::vector<kxdata::WavChunk>& before = {}) {
  const kxdata::WavFormat format{1, uint16_t(channels), 11025, uint16_t(bits), extraFormatBytes};
  Bytes data(frames * size_t(channels * bits / 8));
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  return kxdata::WavBytes(format, data, before);
}

inline void SaveWavSeeds() {
  SaveSeed("mono16.wav", WavSeed(1, 16, 64));
  SaveSeed("stereo8.wav", WavSeed(2, 8, 33));
  SaveSeed("list_first.wav", WavSeed(1, 8, 20, 0, {{"LIST", {1, 2, 3}}}));
  SaveSeed("extra_format.wav", WavSeed(2, 16, 10, 2));
}

}  // namespace kxfuzz
