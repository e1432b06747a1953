// A folder whose path has an exact length in bytes, as deep home folders,
// build sandboxes and CI workspaces give: made of names short enough for
// any file system, each beginning with a given word.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>

namespace kxtest {

// Creates, below `base`, the folder whose path is exactly `length` bytes
// long and returns it. Its names start with `word` (which may hold a space or
// a letter past ASCII) and are filled up with 'd' to at most 150 bytes; a
// name too short for `word` is all 'd'. Fails the test (and returns `base`)
// when `base` is already that long.
inline std::filesystem::path MakeLongFolder(const std::filesystem::path& base, std::size_t length,
                                            const std::string& word = "deep") {
  constexpr std::size_t kLongestName = 150;
  std::string path = base.string();
  if (path.size() + 2 > length) {
    ADD_FAILURE() << base << " is already " << path.size() << " bytes long, not less than " << length;
    return base;
  }
  while (path.size() < length) {
    const std::size_t left = length - path.size() - 1;  // after the separator
    // Never leave less than two bytes for a next name and its separator.
    const std::size_t size = left <= kLongestName ? left : std::min(kLongestName, left - 2);
    const std::string name = size >= word.size() ? word + std::string(size - word.size(), 'd') : std::string(size, 'd');
    path += "/" + name;
  }
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace kxtest
