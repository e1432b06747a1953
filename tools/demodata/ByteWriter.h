// Little-endian words appended to a file's bytes, and the bytes written out:
// what the demo data's binary writers (lights, navigation meshes) share.
// Header-only, like the writers that use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

namespace demodata {

class ByteWriter {
 public:
  void PutLE32(std::uint32_t v) {
    bytes_.resize(bytes_.size() + 4);
    kxp::PutLE32(&bytes_[bytes_.size() - 4], v);
  }
  void PutFloat(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutLE32(bits);
  }
  std::vector<unsigned char>& Bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// The bytes as the whole file at the path; false when it cannot be written.
inline bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace demodata
