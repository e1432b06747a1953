// Inside the motion-data readers: a bounded little-endian view of a file the
// file layer holds whole, and the checks every reader makes before it
// allocates for a count.
#pragma once

#include <cstdint>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"

class CHR_DataReader {
 public:
  explicit CHR_DataReader(const KXLIB_File* file)
      : data_(file->Buffer), size_(file->Size > 0 ? uint64_t(file->Size) : 0) {}

  // False once a read went past the end; every read after it gives zeros.
  bool Ok() const { return ok_; }
  uint64_t Left() const { return size_ - pos_; }
  // Whether count records of size bytes each still fit (a count the file
  // cannot hold is refused before anything is allocated for it).
  bool Fits(uint64_t count, uint64_t size) {
    if (ok_ && count <= Left() / (size ? size : 1)) return true;
    ok_ = false;
    return false;
  }
  bool Bytes(void* out, uint64_t n) {
    if (!ok_ || n > Left()) {
      ok_ = false;
      std::memset(out, 0, size_t(n));
      return false;
    }
    std::memcpy(out, data_ + pos_, size_t(n));
    pos_ += n;
    return true;
  }
  uint32_t U32() {
    uint8_t b[4];
    Bytes(b, 4);
    return kxp::LE32(b);
  }
  uint16_t U16() {
    uint8_t b[2];
    Bytes(b, 2);
    return kxp::LE16(b);
  }
  int32_t I32() { return int32_t(U32()); }
  int16_t I16() { return int16_t(U16()); }
  int8_t I8() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return int8_t(b);
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void Floats(float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = F32();
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t pos_ = 0;
  bool ok_ = true;
};

// A count as the arrays hold it: at most INT32_MAX (a file's u32 beyond it
// is refused by Fits first, since no file holds that many records).
inline int32_t CHR_Count(uint32_t n) { return n > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(n); }
