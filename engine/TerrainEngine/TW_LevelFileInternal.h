// Inside the level project file readers: the file's framing (a 61-byte
// header, then chunks of a 16-bit id and a 32-bit length up to the end
// chunk) and the little-endian fields of a chunk's payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "TW_LevelMemberInternal.h"

// Chunk ids of the level project file.
enum TW_LevelChunk : uint16_t {
  TW_CHUNK_INDOOR = 0x0500,
  TW_CHUNK_CELL_SIZE = 0x1001,
  TW_CHUNK_HEIGHT_SCALE = 0x1002,
  TW_CHUNK_VIEW_RANGE = 0x1003,
  TW_CHUNK_STORED_1004 = 0x1004,
  TW_CHUNK_FOG = 0x1005,
  TW_CHUNK_STORED_1006 = 0x1006,
  TW_CHUNK_WATER = 0x1007,
  TW_CHUNK_SKY = 0x1008,
  TW_CHUNK_TABLE = 0x1009,
  TW_CHUNK_SKY_COLOURS = 0x1010,
  TW_CHUNK_WASH = 0x1011,
  TW_CHUNK_SKY_REPEAT = 0x1012,
  TW_CHUNK_FLARES = 0x1013,
  TW_CHUNK_WAVES = 0x1014,
  TW_CHUNK_CLIPPING = 0x1015,
  TW_CHUNK_REFLECTIVE_WATER = 0x1016,
  TW_CHUNK_VEGETATION = 0x1017,
  TW_CHUNK_DISCARDED_2009 = 0x2009,
  TW_CHUNK_DISCARDED_2100 = 0x2100,
  TW_CHUNK_PACKAGES = 0x2500,
  TW_CHUNK_MUSIC = 0x2600,
  TW_CHUNK_STORED_2601 = 0x2601,
  TW_CHUNK_SHADOWS_AND_WRAP = 0x2602,
  TW_CHUNK_INSTANCE = 0x3110,
  TW_CHUNK_OBJECT_NAME = 0x3011,
  TW_CHUNK_FLAGS = 0x3012,
  TW_CHUNK_PLACEMENT = 0x3013,
  TW_CHUNK_LOD = 0x3014,
  TW_CHUNK_PHYSICS = 0x3015,
  TW_CHUNK_NUMBER = 0x3016,
  TW_CHUNK_TARGET = 0x3017,
  TW_CHUNK_COLLISION = 0x3018,
  TW_CHUNK_FLAGS2 = 0x3019,
  TW_CHUNK_CUSTOM_INTEGER = 0x3020,
  TW_CHUNK_CUSTOM_FLOAT = 0x3021,
  TW_CHUNK_CUSTOM_STRING = 0x3022,
  TW_CHUNK_CUSTOM_NODE = 0x3023,
  TW_CHUNK_END = 0xEEEE,
};

// Bytes of the fixed part of each chunk's payload as the readers take it
// (packages: the count; then 32 bytes a name); 0 for ids of no fixed layout.
inline constexpr uint32_t TW_LevelChunkSize(uint16_t id) {
  switch (id) {
    case TW_CHUNK_INDOOR: return 4 + 32;
    case TW_CHUNK_FOG: return 4 + 4 + 4 + 3 + 4 + 4;
    case TW_CHUNK_WATER: return 4 + 7 * 4 + 2 * 128;
    case TW_CHUNK_SKY: return 8 * 4 + 2 * 128;
    case TW_CHUNK_TABLE: return 8 * (1 + 32 + 32 + 4 * 4) + 4;
    case TW_CHUNK_SKY_COLOURS: return 7;
    case TW_CHUNK_WASH: return 3;
    case TW_CHUNK_FLARES: return 3 * 4 + 8 * (32 + 4 + 4) + 1;
    case TW_CHUNK_WAVES: return 6 * 4;
    case TW_CHUNK_CLIPPING: return 2 * 4;
    case TW_CHUNK_REFLECTIVE_WATER: return 4 + 128;
    case TW_CHUNK_VEGETATION: return 4 + 16 * (4 + 4 + 1 + 1 + 16 * 32) + 4 + 4 + 4 + 128;
    case TW_CHUNK_MUSIC: return 4 * 4 + 4 * 128 + 1024;
    case TW_CHUNK_SHADOWS_AND_WRAP: return 2 * 4;
    case TW_CHUNK_CELL_SIZE:
    case TW_CHUNK_HEIGHT_SCALE:
    case TW_CHUNK_VIEW_RANGE:
    case TW_CHUNK_STORED_1004:
    case TW_CHUNK_STORED_1006:
    case TW_CHUNK_SKY_REPEAT:
    case TW_CHUNK_DISCARDED_2009:
    case TW_CHUNK_DISCARDED_2100:
    case TW_CHUNK_PACKAGES:
    case TW_CHUNK_STORED_2601:
    case TW_CHUNK_INSTANCE:
    case TW_CHUNK_NUMBER:
      return 4;
    case TW_CHUNK_OBJECT_NAME: return 16;
    case TW_CHUNK_FLAGS: return 2 + 4;
    case TW_CHUNK_PLACEMENT: return 12 * 4;
    case TW_CHUNK_LOD: return 1 + 4;
    case TW_CHUNK_PHYSICS: return 4 + 4;
    case TW_CHUNK_TARGET: return 2 * 32;
    case TW_CHUNK_COLLISION: return 3 * 4;
    case TW_CHUNK_FLAGS2: return 1;
    case TW_CHUNK_CUSTOM_INTEGER:
    case TW_CHUNK_CUSTOM_FLOAT:
      return 32 + 4;
    case TW_CHUNK_CUSTOM_STRING: return 32 + 128;
    case TW_CHUNK_CUSTOM_NODE: return 32 + 60;
    default: return 0;
  }
}

inline constexpr uint32_t TW_LEVEL_NAME_SIZE = 32;  // a package name in chunk 0x2500

// Fields read one after the other from the part of a payload the file held.
// A field that would run past it is not read and leaves its destination as
// it was.
struct TW_LevelFields {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t At = 0;

  bool Has(size_t bytes) const { return bytes <= Size - At; }
  bool U8(uint8_t& out) { return Take(1, [&](const uint8_t* p) { out = p[0]; }); }
  bool U16(uint16_t& out) { return Take(2, [&](const uint8_t* p) { out = kxp::LE16(p); }); }
  bool U32(uint32_t& out) { return Take(4, [&](const uint8_t* p) { out = kxp::LE32(p); }); }
  bool I32(int32_t& out) { return Take(4, [&](const uint8_t* p) { out = int32_t(kxp::LE32(p)); }); }
  bool F32(float& out) {
    return Take(4, [&](const uint8_t* p) {
      const uint32_t bits = kxp::LE32(p);
      std::memcpy(&out, &bits, 4);
    });
  }
  // A text of exactly width bytes, kept terminated: a text that fills its
  // field loses its last character rather than run on past the field.
  bool Text(char* out, size_t width) {
    return Take(width, [&](const uint8_t* p) {
      std::memcpy(out, p, width);
      out[width - 1] = 0;
    });
  }
  // The raw bytes of a field, for the caller to copy as it must.
  const uint8_t* Raw(size_t bytes) {
    const uint8_t* p = nullptr;
    Take(bytes, [&](const uint8_t* q) { p = q; });
    return p;
  }
  bool Skip(size_t bytes) {
    return Take(bytes, [](const uint8_t*) {});
  }

 private:
  template <class Use>
  bool Take(size_t bytes, Use use) {
    if (!Has(bytes)) {
      At = Size;
      return false;
    }
    use(Data + At);
    At += bytes;
    return true;
  }
};

// One pass over a level file.
class TW_LevelFile {
 public:
  enum class Opened { Yes, NoMember, NoFile };

  // Opens the file (a member of the current older-format archive, or the
  // plain file) and reads its header.
  Opened Open(const char* name);
  // The next chunk's id and length; false when the file ends first (the
  // header included). After the end chunk it is not called again.
  bool NextChunk(uint16_t& id, uint32_t& length);
  // Up to size bytes of a payload of known layout, read whatever the
  // chunk's length says; fewer when the file ends first (then Ended()).
  TW_LevelFields Payload(size_t size);
  // Passes over a payload by its length.
  void Skip(uint32_t length);
  // The file ended inside a chunk or before the end chunk.
  bool Ended() const { return ended_; }
  // Logs why a pass stopped short (once) and returns 0; 1 when the pass
  // reached the end chunk.
  int32_t Finish(const char* pass, bool reachedEnd);

 private:
  TW_MemberFile file_;
  std::vector<uint8_t> buffer_;
  bool ended_ = false;
};
