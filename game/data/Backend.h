// The root of the game's data model: the item and stat patterns and the
// level list.
#pragma once

#include <cstdint>
#include <string>

#include "Levels.h"
#include "Patterns.h"

namespace gb {

class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // Both read the archive at the path (the packed form when packed is set).
  // A file that cannot be read leaves the list or the patterns untouched
  // and its exception reaches the caller; errors in the file's tree come as
  // a plain Exception with their message.
  void LoadLevels(const std::string& path, bool packed);
  // Returns the id of the pattern library loaded.
  std::int32_t LoadPatterns(const std::string& path, bool packed);

  gb::Patterns Patterns;
  gb::Levels Levels;  // declared last: destroyed before the patterns
};

}  // namespace gb
