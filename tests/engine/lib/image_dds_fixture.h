// DDS files made in memory: a header for the given pixel format followed by
// the level data of every face.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

namespace ddsfix {

// Builds a DDS file in memory from a short description. DXT and Plain fill a Header for
// block-compressed and uncompressed formats, leaving the other kind's fields at zero, and Make
// turns it into bytes; caps2 is set by hand for a cube map. Nothing is checked, so a test can
// state sizes or level counts that its data does not back.
struct Header {
  uint32_t width = 4, height = 4, mipCount = 0;
  uint32_t flags = 0, fourCC = 0, bits = 0;
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  uint32_t caps2 = 0;
};

// Puts the first character in the lowest byte, so that PutLE32 writes the code in reading order:
// "DXT1" becomes 0x31545844.
inline uint32_t FourCC(const char* s) {
  return (uint32_t)(uint8_t)s[0] | (uint32_t)(uint8_t)s[1] << 8 | (uint32_t)(uint8_t)s[2] << 16 |
         (uint32_t)(uint8_t)s[3] << 24;
}

inline std::vector<uint8_t> Make(const Header& h, const std::vector<uint8_t>& data) {
  // Four bytes of magic and a 124-byte header; an index 4 + n below is offset n within that
  // header.
  std::vector<uint8_t> v(128, 0);
  memcpy(v.data(), "DDS ", 4);
  kxp::PutLE32(&v[4], 124);
  kxp::PutLE32(&v[4 + 4], 0x1007);
  kxp::PutLE32(&v[4 + 8], h.height);
  kxp::PutLE32(&v[4 + 12], h.width);
  kxp::PutLE32(&v[4 + 24], h.mipCount);
  kxp::PutLE32(&v[4 + 72], 32);
  kxp::PutLE32(&v[4 + 76], h.flags);
  kxp::PutLE32(&v[4 + 80], h.fourCC);
  kxp::PutLE32(&v[4 + 84], h.bits);
  kxp::PutLE32(&v[4 + 88], h.red);
  kxp::PutLE32(&v[4 + 92], h.green);
  kxp::PutLE32(&v[4 + 96], h.blue);
  kxp::PutLE32(&v[4 + 100], h.alpha);
  kxp::PutLE32(&v[4 + 108], h.caps2);
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

inline Header DXT(const char* code, uint32_t w, uint32_t h, uint32_t mips = 0) {
  Header x;
  x.width = w;
  x.height = h;
  x.mipCount = mips;
  x.flags = 0x4;
  x.fourCC = FourCC(code);
  return x;
}

inline Header Plain(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w,
                  uint32_t h, uint32_t mips = 0) {
  Header x;
  x.width = w;
  x.height = h;
  x.mipCount = mips;
  x.flags = flags;
  x.bits = bits;
  x.red = r;
  x.green = g;
  x.blue = b;
  x.alpha = a;
  return x;
}

}  // namespace ddsfix
