// The check a segment file passes: a Standard MIDI file whose header and
// track chunks all lie inside the file.
#include <cstring>

#include <kxp/byte_order.h>

#include "music_internal.h"

namespace kxp::music {
namespace {

constexpr size_t kChunkHeader = 8;
constexpr uint32_t kHeaderLength = 6;
constexpr uint16_t kMaxFormat = 2;


}  // namespace

bool IsStandardMidi(const std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  if (size < kChunkHeader + kHeaderLength || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
  const uint32_t headerLength = kxp::BE32(&bytes[4]);
  if (headerLength < kHeaderLength || headerLength > size - kChunkHeader) return false;
  const uint16_t format = kxp::BE16(&bytes[8]);
  const uint16_t tracks = kxp::BE16(&bytes[10]);
  const uint16_t division = kxp::BE16(&bytes[12]);
  if (format > kMaxFormat || tracks == 0 || division == 0) return false;
  size_t at = kChunkHeader + headerLength;
  uint32_t found = 0;
  while (at < size) {
    if (size - at < kChunkHeader) return false;
    const uint32_t length = kxp::BE32(&bytes[at + 4]);
    if (length > size - at - kChunkHeader) return false;  // a chunk past the end
    if (std::memcmp(&bytes[at], "MTrk", 4) == 0) ++found;
    at += kChunkHeader + length;
  }
  return found >= tracks;
}

}  // namespace kxp::music
