// JPEG pictures written by libjpeg itself, for the forms the engine's own
// writer (baseline RGB) does not make: grey and CMYK samples, another colour
// space in the file, and the library's own progression of scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t

#include "DataFile.h"

namespace kxdata {

// A picture of components samples a pixel (1 grey, 3 RGB, 4 CMYK), kept in
// the file in fileSpace, baseline or in the library's progression of scans;
// sample(x, y, c) gives each byte.
Bytes LibJpegBytes(int width, int height, int components, J_COLOR_SPACE fileSpace,
                   const std::function<uint8_t(int x, int y, int c)>& sample, bool progressive, int quality = 100);

}  // namespace kxdata
