// PNG pictures through libpng: 8-bit RGBA, not interlaced.
#pragma once

#include <filesystem>

#include "Canvas.h"
#include "DataFile.h"

namespace kxdata {

// The whole file; empty when libpng fails.
Bytes PngBytes(const Canvas& canvas);
// Makes the folders the path needs; false when the file cannot be made or written.
bool WritePng(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace kxdata
