// Files built byte by byte: little- and big-endian words, text and bytes
// appended to a buffer.
#pragma once

#include <kxp/byte_order.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace kxtest {

// Each appends the word through the tree's one byte-order writer.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 2);
  kxp::PutLE16(&b[b.size() - 2], v);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  kxp::PutLE32(&b[b.size() - 4], v);
}
inline void PutB16(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 2);
  kxp::PutBE16(&b[b.size() - 2], v);
}
inline void PutB32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  kxp::PutBE32(&b[b.size() - 4], v);
}
inline void PutText(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + strlen(s)); }
inline void PutBytes(std::vector<uint8_t>& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back((uint8_t)x);
}

}  // namespace kxtest
