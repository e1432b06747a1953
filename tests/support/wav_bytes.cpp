#include "wav_bytes.h"

#include <cmath>
#include <fstream>

#include "byte_builder.h"

namespace kxtest {

std::vector<uint8_t> WavBytes(const WavSpec& spec, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  uint16_t align = uint16_t(spec.channels * spec.bits / 8);
  PutText(b, "RIFF");
  Put32(b, uint32_t(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
  PutText(b, "WAVE");
  PutText(b, "fmt ");
  Put32(b, 16);
  Put16(b, spec.formatTag);
  Put16(b, spec.channels);
  Put32(b, spec.rate);
  Put32(b, spec.rate * align);
  Put16(b, align);
  Put16(b, spec.bits);
  PutText(b, "data");
  Put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

std::vector<uint8_t> SineSamples(const WavSpec& spec, double hertz, size_t frames, double amplitude) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2.0 * M_PI * hertz * double(i) / spec.rate);
    for (int c = 0; c < spec.channels; ++c) {
      if (spec.bits == 8) {
        b.push_back(uint8_t(std::lround(128.0 + v * 127.0)));
      } else {
        Put16(b, uint16_t(int16_t(std::lround(v * 32767.0))));
      }
    }
  }
  return b;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace kxtest
