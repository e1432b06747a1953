// The demo's creatures: an items pattern library with a guardian that
// fights with a sword, an archer that shoots arrows with a bow, their
// weapons and the arrow missile, written through the game's archive writer.
#pragma once

#include <filesystem>

namespace demodata {

// Data\Logic\Creatures.pat.
bool WriteCreaturePatterns(const std::filesystem::path& folder);

}  // namespace demodata
