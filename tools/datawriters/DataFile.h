// A data file's bytes: the little-endian words and tags the writers append,
// and writing the whole file at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kxdata {

using Bytes = std::vector<uint8_t>;

// Each appends the low 16 or 32 bits of v, little end first.
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);
// A four-character chunk tag such as "RIFF".
void PutTag(Bytes& b, const char* tag);

// Makes the folders the path needs, then the file; false when either cannot
// be written.
bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace kxdata
