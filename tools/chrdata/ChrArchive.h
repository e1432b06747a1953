// Character archives: the library archive ("<TYPE>.chr") that holds a
// type's script, motion scripts, models and motion data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kxchr {

using Bytes = std::vector<uint8_t>;

struct Member {
  std::string name;  // stored upper-cased by the archive
  Bytes bytes;
};
using Archive = std::vector<Member>;

Member TextMember(const std::string& name, const std::string& text);
// Writes the members as a library archive (long records, the writer's
// default seed); false when a name does not fit or the file cannot be written.
bool WriteArchive(const std::filesystem::path& path, const Archive& members);

}  // namespace kxchr
