// The platform's reader of PCM WAV files held in memory (sndPlaySoundA).
#include <algorithm>
#include <cstring>

#include <kxp/byte_order.h>

#include "sound_internal.h"

namespace kxp::sound {
namespace {

constexpr size_t kRiffHeader = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kPcmFormatBytes = 16;

}  // namespace

bool ParseWav(const uint8_t* file, size_t size, WavData* out) {
  if (!file || size < kRiffHeader || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
    return false;
  // The walk ends at the RIFF chunk's end or the file's, whichever is first;
  // sizes are 64-bit so a size near 4 GB cannot wrap.
  uint64_t end = std::min<uint64_t>(size, uint64_t(kxp::LE32(file + 4)) + kChunkHeader);
  uint64_t at = kRiffHeader;
  bool haveFormat = false;
  while (at + kChunkHeader <= end) {
    const uint8_t* chunk = file + at;
    uint64_t chunkSize = kxp::LE32(chunk + 4);
    uint64_t body = at + kChunkHeader;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < kPcmFormatBytes || body + kPcmFormatBytes > end) return false;
      const uint8_t* f = file + body;
      out->format = {
          kxp::LE16(f), kxp::LE16(f + 2), kxp::LE32(f + 4), kxp::LE32(f + 8), kxp::LE16(f + 12), kxp::LE16(f + 14), 0};
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || !IsPlayableFormat(out->format)) return false;
      out->data = file + body;
      out->size = size_t(std::min<uint64_t>(chunkSize, end - body));
      out->size -= out->size % out->format.nBlockAlign;
      return out->size > 0;
    }
    at = body + chunkSize + (chunkSize & 1);
  }
  return false;
}

}  // namespace kxp::sound
