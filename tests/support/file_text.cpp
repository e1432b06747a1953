/*
 * Copies a file's bytes into a string.
 */
#include "file_text.h"

#include <fstream>
#include <iterator>

namespace kxtest {

std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps line endings unconverted.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kxtest
