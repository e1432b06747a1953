// The work file: the engine's own writers write a file, and levelmake takes
// its bytes back at once and removes it.
#pragma once

#include <filesystem>

#include "datawriters/DataFile.h"

namespace levelmake {

// The file's bytes (empty when it cannot be read); the file is removed.
kxdata::Bytes TakeWorkFile(const std::filesystem::path& path);

}  // namespace levelmake
