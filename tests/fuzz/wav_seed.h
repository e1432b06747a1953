// WAV seeds shared by the WAV targets, built byte by byte (we write no WAV):
// PCM of each depth and channel count, a LIST chunk first, an odd-sized
// chunk and extra format bytes.
#pragma once

#include <cstring>

#include "fuzz_input.h"

namespace kxfuzz {

inline void PutWavLE(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

inline void PutWavTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// RIFF/WAVE with an optional chunk before "fmt ", `extra` format bytes and
// `frames` frames of a ramp.
inline Bytes WavSeed(int channels, int bits, const char* before, size_t extra, size_t frames) {
  Bytes body;
  PutWavTag(body, "WAVE");
  if (before) {
    PutWavTag(body, before);
    PutWavLE(body, 3, 4);
    body.insert(body.end(), {1, 2, 3, 0});  // odd size, padded
  }
  uint32_t align = uint32_t(channels * bits / 8), rate = 11025;
  PutWavTag(body, "fmt ");
  PutWavLE(body, uint32_t(16 + extra), 4);
  PutWavLE(body, 1, 2);
  PutWavLE(body, uint32_t(channels), 2);
  PutWavLE(body, rate, 4);
  PutWavLE(body, rate * align, 4);
  PutWavLE(body, align, 2);
  PutWavLE(body, uint32_t(bits), 2);
  body.insert(body.end(), extra, 0);
  PutWavTag(body, "data");
  PutWavLE(body, uint32_t(frames * align), 4);
  for (size_t i = 0; i < frames * align; ++i) body.push_back(uint8_t(i * 13));
  Bytes file;
  PutWavTag(file, "RIFF");
  PutWavLE(file, uint32_t(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

inline void SaveWavSeeds() {
  SaveSeed("mono16.wav", WavSeed(1, 16, nullptr, 0, 64));
  SaveSeed("stereo8.wav", WavSeed(2, 8, nullptr, 0, 33));
  SaveSeed("list_first.wav", WavSeed(1, 8, "LIST", 0, 20));
  SaveSeed("extra_format.wav", WavSeed(2, 16, nullptr, 2, 10));
}

}  // namespace kxfuzz
