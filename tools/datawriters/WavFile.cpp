// Writing WAV sounds.
#include "WavFile.h"

namespace kxdata {

namespace {

constexpr uint32_t kFormatBytes = 16;

void PutChunk(Bytes& b, const char* tag, const Bytes& bytes) {
  PutTag(b, tag);
  Put32(b, static_cast<uint32_t>(bytes.size()));
  b.insert(b.end(), bytes.begin(), bytes.end());
  if (bytes.size() & 1) b.push_back(0);
}

}  // namespace

Bytes WavBytes(const WavFormat& format, const Bytes& data, const std::vector<WavChunk>& before) {
  Bytes form;
  PutTag(form, "WAVE");
  for (const WavChunk& c : before) PutChunk(form, c.tag.c_str(), c.bytes);
  const uint32_t align = static_cast<uint32_t>(format.channels * format.bits / 8);
  Bytes fmt;
  Put16(fmt, format.formatTag);
  Put16(fmt, format.channels);
  Put32(fmt, format.rate);
  Put32(fmt, format.rate * align);
  Put16(fmt, align);
  Put16(fmt, format.bits);
  fmt.resize(kFormatBytes + format.extraFormatBytes, 0);
  PutChunk(form, "fmt ", fmt);
  PutChunk(form, "data", data);

  Bytes b;
  b.reserve(8 + form.size());
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(form.size()));
  b.insert(b.end(), form.begin(), form.end());
  return b;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate) {
  Bytes data;
  data.reserve(samples.size() * 2);
  for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
  return WriteBytes(path, WavBytes({1, 1, static_cast<uint32_t>(rate), 16}, data));
}

}  // namespace kxdata
