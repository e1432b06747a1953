// PNG pictures of a canvas: 8-bit RGBA, not interlaced, written by the
// platform layer's writer (kxp/file_writers.h), the one of the tree.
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
