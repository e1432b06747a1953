// WAV sounds: a RIFF "WAVE" form with a "fmt " chunk and a "data" chunk, and
// any chunks the caller puts before the format, written by the platform
// layer's writer (kxp/file_writers.h), the one of the tree.
#pragma once

#include <kxp/file_writers.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "DataFile.h"

namespace kxdata {

using kxp::WavBytes;
using kxp::WavChunk;
using kxp::WavFormat;

// 16-bit mono PCM at `rate`; makes the folders the path needs; false when the
// file cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate);

}  // namespace kxdata
