// Appending words to a data file's bytes, and writing the file whole.
#include "DataFile.h"

#include <kxp/byte_order.h>

#include <fstream>

namespace kxdata {

// Through the tree's one byte-order writer.
void Put16(Bytes& b, uint32_t v) {
  b.resize(b.size() + 2);
  kxp::PutLE16(&b[b.size() - 2], v);
}
void Put32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  kxp::PutLE32(&b[b.size() - 4], v);
}
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace kxdata
