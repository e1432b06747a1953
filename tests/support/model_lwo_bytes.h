// LightWave object files built chunk by chunk (big-endian IFF), for the
// reader's tests and the fuzz target's seeds.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "byte_builder.h"

namespace kxtest::byteslwo {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// Takes exactly four bytes and no terminator, so id must point to at least four readable ones.
inline Bytes Id4(const char* id) { return Bytes(id, id + 4); }
// Each float goes out as its big-endian bit pattern: 1.0f is 3F 80 00 00.
inline Bytes BF(std::initializer_list<float> values) {
  Bytes b;
  for (float f : values) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    kxtest::PutB32(b, u);
  }
  return b;
}
inline Bytes B16(uint32_t v) {
  Bytes b;
  kxtest::PutB16(b, v);
  return b;
}
inline Bytes B32(uint32_t v) {
  Bytes b;
  kxtest::PutB32(b, v);
  return b;
}
// A zero-terminated string padded to an even length.
inline Bytes S0(const std::string& s) {
  // The terminator goes in before the length is tested: "abc" becomes four bytes as it is, while
  // "ab" needs a second zero to reach four.
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  if (b.size() % 2) b.push_back(0);
  return b;
}
// A variable-length index; long forces the four-byte form.
inline Bytes VX(uint32_t v, bool longForm = false) {
  // A first byte of 0xFF marks the four-byte form, so two bytes serve only up to 0xFEFF. 0xFF00
  // becomes FF 00 FF 00, and 5 with longForm becomes FF 00 00 05. Only the low 24 bits of v are
  // kept.
  if (!longForm && v < 0xFF00) return B16(v);
  return {0xFF, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// A top-level chunk (u32 size) and a sub-chunk (u16 size), padded to even.
inline Bytes Iff(const char* id, const Bytes& body) {
  // The size leaves out both the eight header bytes and the pad byte: a 3-byte body is stored with
  // size 3 and takes 12 bytes.
  Bytes b = Join({Id4(id), B32(uint32_t(body.size())), body});
  if (body.size() % 2) b.push_back(0);
  return b;
}
inline Bytes Sub(const char* id, const Bytes& body) {
  // Same rule with a two-byte size, so the body has to stay below 64 KiB; a 3-byte body takes 10
  // bytes here.
  Bytes b = Join({Id4(id), B16(uint32_t(body.size())), body});
  if (body.size() % 2) b.push_back(0);
  return b;
}
inline Bytes Form(const char* type, std::initializer_list<Bytes> chunks) {
  // The size covers the four-byte type too: one 12-byte chunk gives 16. No pad is added, since
  // chunks from Iff already have even lengths.
  const Bytes body = Join({Id4(type), Join(chunks)});
  return Join({Id4("FORM"), B32(uint32_t(body.size())), body});
}
inline Bytes Points(const std::vector<std::array<float, 3>>& points) {
  Bytes b;
  for (const auto& p : points) b = Join({b, BF({p[0], p[1], p[2]})});
  return Iff("PNTS", b);
}
inline Bytes Polygons(const std::vector<std::vector<uint32_t>>& polygons, const char* type = "FACE",
                      bool longIndices = false) {
  Bytes b = Id4(type);
  for (const auto& p : polygons) {
    // Each polygon is its vertex count, then its point indices: a triangle takes 8 bytes, or 14
    // with longIndices.
    b = Join({b, B16(uint32_t(p.size()))});
    for (uint32_t i : p) b = Join({b, VX(i, longIndices)});
  }
  return Iff("POLS", b);
}
// Pairs a polygon's index with a tag's index, which counts the names in the order given to Tags.
inline Bytes PolygonTags(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  Bytes b = Id4("SURF");
  for (const auto& [polygon, tag] : pairs) b = Join({b, VX(polygon), B16(tag)});
  return Iff("PTAG", b);
}
inline Bytes Tags(std::initializer_list<const char*> names) {
  Bytes b;
  for (const char* n : names) b = Join({b, S0(n)});
  return Iff("TAGS", b);
}
// The index is what ImageBlock's clip refers to; here it is a fixed four bytes, there a
// variable-length index.
inline Bytes Clip(uint32_t index, const char* path) {
  return Iff("CLIP", Join({B32(index), Sub("STIL", S0(path))}));
}
inline Bytes UVMap(const char* type, const std::vector<std::pair<uint32_t, std::array<float, 2>>>& uv) {
  // The 2 is the number of floats per point and must match the two written for each entry below.
  Bytes b = Join({Id4(type), B16(2), S0("uv")});
  for (const auto& [point, c] : uv) b = Join({b, VX(point), BF({c[0], c[1]})});
  return Iff("VMAP", b);
}
// The subs are joined unchanged, so each must already be framed, as by Sub or ImageBlock.
inline Bytes Surface(const char* name, std::initializer_list<Bytes> subs) {
  return Iff("SURF", Join({S0(name), S0(""), Join(subs)}));
}
// An image-map block: projection mode, axis, centre and size, then the clip.
inline Bytes ImageBlock(uint32_t mode, uint32_t axis, std::array<float, 3> centre, std::array<float, 3> size,
                        uint32_t clip, const char* header = "IMAP") {
  // Centre and size are each three floats followed by a variable-length 0, 14 bytes in all, nested
  // in TMAP.
  const Bytes tmap = Join({Sub("CNTR", Join({BF({centre[0], centre[1], centre[2]}), VX(0)})),
                           Sub("SIZE", Join({BF({size[0], size[1], size[2]}), VX(0)}))});
  return Sub("BLOK", Join({Sub(header, S0("\x80")), Sub("TMAP", tmap), Sub("PROJ", B16(mode)),
                           Sub("AXIS", B16(axis)), Sub("IMAG", VX(clip))}));
}

}  // namespace kxtest::byteslwo
