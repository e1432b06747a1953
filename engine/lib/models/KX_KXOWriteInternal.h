// Inside the KXO writer: the growing file image with its open chunks, and the
// device-buffer block.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KX_KXOInternal.h"

struct KX_D3DSegmentBuffer;

// The file is built whole in memory; each chunk's length is filled in when
// it ends, so every length is exactly what was written inside it.
struct KXO_Writer {
  std::vector<uint8_t> Bytes;
  std::vector<size_t> Open;  // starts of the chunks not yet ended

  void Begin(uint16_t id) {
    Open.push_back(Bytes.size());
    U16(id);
    U32(0);
  }
  void End() {
    const size_t start = Open.back();
    Open.pop_back();
    const uint32_t length = uint32_t(Bytes.size() - start);
    for (int i = 0; i < 4; ++i) Bytes[start + 2 + size_t(i)] = uint8_t(length >> (8 * i));
  }
  // A whole chunk: its header, what the body writes, its length.
  template <typename Body>
  void Chunk(uint16_t id, Body body) {
    Begin(id);
    body();
    End();
  }
  void U8(uint8_t v) { Bytes.push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2];
    kxp::PutLE16(b, v);
    Raw(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    kxp::PutLE32(b, v);
    Raw(b, 4);
  }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Floats(const float* f, int32_t n) {
    for (int32_t i = 0; i < n; ++i) F32(f[i]);
  }
  void Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + n);
  }
  // An absent string is written as the empty one.
  void String(const char* s) {
    if (s) Raw(s, std::strlen(s));
    U8(0);
  }
};

// The segment's device-buffer block (0x1051); group materials go through the
// material map (engine index to file number, -1 for one not written).
void KXO_WriteSegmentBuffers(KXO_Writer& w, const KX_D3DSegmentBuffer& record, const std::vector<int32_t>& materials);
