// The demo's level things, written through the game's archive writer.
#pragma once

#include <filesystem>

namespace demodata {

// Data\Logic\Objects.pat: a pattern for each of kThings, named after the
// object type it stands for.
bool WriteObjectPatterns(const std::filesystem::path& folder);

}  // namespace demodata
