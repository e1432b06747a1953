/*
 * Reads a whole file into memory and then deletes it.
 */
#include "levelmake/WorkFile.h"

#include <fstream>
#include <iterator>

namespace levelmake {

kxdata::Bytes TakeWorkFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  kxdata::Bytes b{std::istreambuf_iterator<char>(in), {}};
  // Closed first, since Windows does not normally remove a file that is open.
  in.close();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return b;
}

}  // namespace levelmake
