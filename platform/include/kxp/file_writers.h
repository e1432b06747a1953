// PNG pictures and WAV sounds as a file's bytes: the tree's one writer of
// each format, used by the layer's own script captures and, through
// tools/datawriters, by the tools, the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxp {

// An 8-bit RGBA PNG, not interlaced, of width x height pixels given as bytes
// R, G, B, A, rows top first. Empty when the size is not positive or libpng
// fails.
std::vector<uint8_t> PngBytes(const uint8_t* rgba, int width, int height);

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
  std::vector<uint8_t> bytes;
};

// A RIFF "WAVE" form with the chunks given, a "fmt " chunk and a "data"
// chunk holding `data`, the samples as stored. A chunk of odd size gets its
// pad byte, and the RIFF size counts every byte after it.
std::vector<uint8_t> WavBytes(const WavFormat& format, const std::vector<uint8_t>& data,
                              const std::vector<WavChunk>& before = {});

}  // namespace kxp
