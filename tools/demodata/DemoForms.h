// The demo's hero forms and potions as item pattern libraries, written
// through the game's archive writer: the shape-shifter's two bodies and the
// health and mana bottles.
#pragma once

#include <filesystem>

namespace demodata {

// Data\Logic\ShapeShifter.pat.
bool WriteShifterPatterns(const std::filesystem::path& folder);
// Data\Logic\Potions.pat.
bool WriteBottlePatterns(const std::filesystem::path& folder);

}  // namespace demodata
