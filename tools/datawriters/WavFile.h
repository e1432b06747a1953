// WAV sounds: a RIFF "WAVE" form with a "fmt " chunk and a "data" chunk, and
// any chunks the caller puts before the format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DataFile.h"

namespace kxdata {

struct WavFormat {
  uint16_t formatTag = 1;  // 1: PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint16_t extraFormatBytes = 0;  // zeros after the 16 bytes of "fmt "
};

// A chunk written between "WAVE" and "fmt " (a "LIST", say).
struct WavChunk {
  std::string tag;  // four characters
  Bytes bytes;
};

// The whole file around `data`, the samples as stored. A chunk of odd size
// gets its pad byte, and the RIFF size counts every byte after it.
Bytes WavBytes(const WavFormat& format, const Bytes& data, const std::vector<WavChunk>& before = {});
// 16-bit mono PCM at `rate`; makes the folders the path needs; false when the
// file cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate);

}  // namespace kxdata
