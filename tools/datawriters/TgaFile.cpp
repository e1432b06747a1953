// Writing TGA pictures.
#include "TgaFile.h"

namespace kxdata {

// Builds the header and appends each ARGB word little end first, which gives B, G, R, A without
// reordering.
Bytes TgaBytes(const Canvas& canvas) {
  constexpr uint8_t kTrueColour = 2, kTopLeftWithAlpha = 0x28;
  // Twelve bytes here, four of size and two more make the 18-byte header.
  Bytes b = {0, 0, kTrueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, static_cast<uint32_t>(canvas.Width()));
  Put16(b, static_cast<uint32_t>(canvas.Height()));
  b.push_back(32);
  b.push_back(kTopLeftWithAlpha);
  b.reserve(b.size() + canvas.Pixels().size() * 4);
  for (uint32_t p : canvas.Pixels()) Put32(b, p);  // B, G, R, A
  return b;
}

bool WriteTga(const std::filesystem::path& path, const Canvas& canvas) { return WriteBytes(path, TgaBytes(canvas)); }

}  // namespace kxdata
