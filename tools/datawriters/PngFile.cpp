// Writing a canvas as a PNG picture.
#include "PngFile.h"

#include <kxp/file_writers.h>

namespace kxdata {

// Unpacks each ARGB word into R, G, B, A bytes for the platform's PNG writer: 0x80FF2010 becomes
// FF 20 10 80. WritePng takes an empty result as failure and then leaves the path untouched.
Bytes PngBytes(const Canvas& canvas) {
  std::vector<uint8_t> rgba(canvas.Pixels().size() * 4);
  for (size_t i = 0; i < canvas.Pixels().size(); ++i) {
    const uint32_t p = canvas.Pixels()[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return kxp::PngBytes(rgba.data(), canvas.Width(), canvas.Height());
}

bool WritePng(const std::filesystem::path& path, const Canvas& canvas) {
  const Bytes bytes = PngBytes(canvas);
  return !bytes.empty() && WriteBytes(path, bytes);
}

}  // namespace kxdata
