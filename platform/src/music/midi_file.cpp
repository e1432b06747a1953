// The check a segment file passes: a Standard MIDI file whose header and
// track chunks all lie inside the file.
#include <cstring>

#include "music_internal.h"

namespace kxp::music {
namespace {

constexpr size_t kChunkHeader = 8;
constexpr uint32_t kHeaderLength = 6;
constexpr uint16_t kMaxFormat = 2;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Big16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

bool IsStandardMidi(const std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  if (size < kChunkHeader + kHeaderLength || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
  const uint32_t headerLength = Big32(&bytes[4]);
  if (headerLength < kHeaderLength || headerLength > size - kChunkHeader) return false;
  const uint16_t format = Big16(&bytes[8]);
  const uint16_t tracks = Big16(&bytes[10]);
  const uint16_t division = Big16(&bytes[12]);
  if (format > kMaxFormat || tracks == 0 || division == 0) return false;
  size_t at = kChunkHeader + headerLength;
  uint32_t found = 0;
  while (at < size) {
    if (size - at < kChunkHeader) return false;
    const uint32_t length = Big32(&bytes[at + 4]);
    if (length > size - at - kChunkHeader) return false;  // a chunk past the end
    if (std::memcmp(&bytes[at], "MTrk", 4) == 0) ++found;
    at += kChunkHeader + length;
  }
  return found >= tracks;
}

}  // namespace kxp::music
