// The demo's pattern libraries, written through the game's archive writer:
// the creatures (a guardian that fights with a sword, an archer that shoots
// arrows with a bow, their weapons and the arrow missile) and the heroes'
// forms.
#pragma once

#include <filesystem>

namespace demodata {

// Data\Logic\Creatures.pat.
bool WriteCreaturePatterns(const std::filesystem::path& folder);
// Data\Logic\Heroes.pat: the heroes' forms.
bool WriteHeroPatterns(const std::filesystem::path& folder);

}  // namespace demodata
