// A whole file read back by a test.
#pragma once

#include <filesystem>
#include <string>

namespace kxtest {

// The bytes of the file at path; empty when it does not open.
std::string FileText(const std::filesystem::path& path);

}  // namespace kxtest
