// Writing WAV sounds.
#include "kxp/byte_order.h"
#include "kxp/file_writers.h"

namespace kxp {
namespace {

// Builds a WAV file in memory: the caller's chunks come first, then "fmt " and "data", all inside
// one RIFF form.
constexpr uint32_t kFormatBytes = 16;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 2);
  PutLE16(&b[b.size() - 2], v);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutLE32(&b[b.size() - 4], v);
}

void PutChunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& bytes) {
  b.insert(b.end(), tag, tag + 4);
  Put32(b, static_cast<uint32_t>(bytes.size()));
  b.insert(b.end(), bytes.begin(), bytes.end());
  // Chunks start at even offsets. The pad byte is not counted in the size field: 5 bytes of data
  // store size 5 but take 14 with the header.
  if (bytes.size() & 1) b.push_back(0);
}

}  // namespace

std::vector<uint8_t> WavBytes(const WavFormat& format, const std::vector<uint8_t>& data,
                              const std::vector<WavChunk>& before) {
  std::vector<uint8_t> form{'W', 'A', 'V', 'E'};
  for (const WavChunk& c : before) PutChunk(form, c.tag.c_str(), c.bytes);
  // Bytes per sample frame: 2 channels of 16 bits give 4.
  const uint32_t align = static_cast<uint32_t>(format.channels * format.bits / 8);
  std::vector<uint8_t> fmt;
  Put16(fmt, format.formatTag);
  Put16(fmt, format.channels);
  Put32(fmt, format.rate);
  Put32(fmt, format.rate * align);
  Put16(fmt, align);
  Put16(fmt, format.bits);
  fmt.resize(kFormatBytes + format.extraFormatBytes, 0);
  PutChunk(form, "fmt ", fmt);
  PutChunk(form, "data", data);

  std::vector<uint8_t> b{'R', 'I', 'F', 'F'};
  b.reserve(8 + form.size());
  // Counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and this size.
  Put32(b, static_cast<uint32_t>(form.size()));
  b.insert(b.end(), form.begin(), form.end());
  return b;
}

}  // namespace kxp
