// 3D Studio files built chunk by chunk, for the reader's tests and the
// fuzz target's seeds.
#pragma once

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "byte_builder.h"

namespace kxtest::bytes3ds {

using Bytes = std::vector<uint8_t>;

// The size field counts the chunk's own six header bytes as well as the body, so a 3-byte body
// gives 9. Nested chunks must therefore be built from the inside out.
inline Bytes Chunk(uint16_t id, const Bytes& body) {
  Bytes b;
  kxtest::Put16(b, id);
  kxtest::Put32(b, uint32_t(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// Writes the float's bit pattern, not its value rounded to an integer: 1.0f goes out as
// 0x3F800000.
inline void PutF(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  kxtest::Put32(b, u);
}
// The terminating zero is kept and nothing is padded, so "ab" takes three bytes.
inline Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }
inline Bytes Floats(std::initializer_list<float> v) {
  Bytes b;
  for (float f : v) PutF(b, f);
  return b;
}

// A mesh of vertices and faces (a, b, c, flags), with optional extra chunks.
inline Bytes Mesh(const char* name, const std::vector<std::array<float, 3>>& vertices,
           const std::vector<std::array<int, 4>>& faces, const Bytes& faceExtra = {}, const Bytes& meshExtra = {}) {
  // Three vertices make a body of 2 + 3 * 12 = 38 bytes, in a chunk of size 44.
  Bytes v;
  kxtest::Put16(v, uint32_t(vertices.size()));
  for (const auto& p : vertices) v = Cat({v, Floats({p[0], p[1], p[2]})});
  Bytes f;
  kxtest::Put16(f, uint32_t(faces.size()));
  for (const auto& face : faces)
    for (int x : face) kxtest::Put16(f, uint32_t(x));
  // Joined before the chunk is framed, so faceExtra lies inside the face chunk and counts in its
  // size; meshExtra becomes a sibling after it.
  f = Cat({f, faceExtra});
  return Chunk(0x4000, Cat({Str(name), Chunk(0x4100, Cat({Chunk(0x4110, v), Chunk(0x4120, f), meshExtra}))}));
}
// The keyframer bytes go beside the editor chunk exactly as given, so they must already be a
// complete chunk; empty adds nothing.
inline Bytes Main(std::initializer_list<Bytes> editor, const Bytes& keyframer = {}) {
  return Chunk(0x4D4D, Cat({Chunk(0x3D3D, Cat(editor)), keyframer}));
}
inline Bytes Material(const char* name, std::initializer_list<Bytes> extra = {}) {
  return Chunk(0xAFFF, Cat({Chunk(0xA000, Str(name)), Cat(extra)}));
}
inline Bytes Track(uint16_t id, const std::vector<std::pair<int, std::vector<float>>>& keys) {
  Bytes b;
  kxtest::Put16(b, 0);
  kxtest::Put32(b, 0);
  kxtest::Put32(b, 0);
  // One key of three floats gives 14 bytes up to here plus 18 for the key: a body of 32.
  kxtest::Put32(b, uint32_t(keys.size()));
  for (const auto& [frame, values] : keys) {
    kxtest::Put32(b, uint32_t(frame));
    kxtest::Put16(b, 0);
    for (float f : values) PutF(b, f);
  }
  return Chunk(id, b);
}
inline Bytes Node(int id, const char* name, int parent, std::initializer_list<Bytes> extra = {}) {
  Bytes idBody, header = Str(name);
  kxtest::Put16(idBody, uint32_t(id));
  kxtest::Put16(header, 0);
  kxtest::Put16(header, 0);
  // Narrowed through int16_t so that a parent of -1 is passed as 0xFFFF and not as 0xFFFFFFFF.
  kxtest::Put16(header, uint32_t(uint16_t(int16_t(parent))));
  return Chunk(0xB002, Cat({Chunk(0xB030, idBody), Chunk(0xB010, header), Cat(extra)}));
}
inline Bytes KfHeader() {
  Bytes b;
  kxtest::Put16(b, 5);
  b = Cat({b, Str("MAXSCENE")});
  kxtest::Put32(b, 100);
  return Chunk(0xB00A, b);
}

}  // namespace kxtest::bytes3ds
