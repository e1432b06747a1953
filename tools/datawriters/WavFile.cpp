// Writing WAV sounds of samples.
#include "WavFile.h"

namespace kxdata {

// Packs the samples as little-endian 16-bit words and wraps them as one-channel PCM at the given
// rate.
bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate) {
  Bytes data;
  data.reserve(samples.size() * 2);
  for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
  return WriteBytes(path, WavBytes({1, 1, static_cast<uint32_t>(rate), 16}, data));
}

}  // namespace kxdata
