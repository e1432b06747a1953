// TGA pictures: 32-bit uncompressed, top-left origin, eight alpha bits.
#pragma once

#include <filesystem>

#include "Canvas.h"
#include "DataFile.h"

namespace kxdata {

// The whole file: an 18-byte header, then the pixels as B, G, R, A, rows top first.
Bytes TgaBytes(const Canvas& canvas);
// Makes the folders the path needs; false when the file cannot be written.
bool WriteTga(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace kxdata
