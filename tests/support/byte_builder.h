// Files built byte by byte: little- and big-endian words, text and bytes
// appended to a buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace kxtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
inline void PutB16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
inline void PutB32(std::vector<uint8_t>& b, uint32_t v) {
  PutB16(b, v >> 16);
  PutB16(b, v);
}
inline void PutText(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + strlen(s)); }
inline void PutBytes(std::vector<uint8_t>& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back((uint8_t)x);
}

}  // namespace kxtest
