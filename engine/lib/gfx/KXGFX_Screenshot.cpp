// Screenshots: the current viewport written as the first free numbered
// uncompressed 24-bit TGA file.
#include <direct.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KXGFX.h"
#include "KX_Globals.h"

namespace {

constexpr int kTgaHeaderBytes = 18;
constexpr uint8_t kTgaTrueColour = 2;
constexpr uint8_t kTgaBits = 24;
// This descriptor bit marks the first row in the file as the top one, so the rows can be written
// in surface order.
constexpr uint8_t kTgaTopLeft = 0x20;
constexpr int kFiveBitScale = 8;
constexpr int kSixBitScale = 4;

// Counts up from 1 and takes the first name that does not open for reading: with shot1.tga and
// shot2.tga present, the base name "shot" gives shot3.tga.
std::string FirstFreeName(const char* baseName) {
  for (int n = 1;; ++n) {
    const std::string name = std::string(baseName) + std::to_string(n) + ".tga";
    FILE* f = kxp::fopen(name.c_str(), "rb");
    if (!f) return name;
    std::fclose(f);
  }
}

// One row of the grabbed surface as blue, green, red bytes.
void ConvertRow(const uint8_t* row, int32_t width, int32_t depth, const KX_RGBInfo& info, uint8_t* out) {
  for (int32_t x = 0; x < width; ++x, out += 3) {
    uint32_t pixel;
    if (depth == 32) {
      pixel = reinterpret_cast<const uint32_t*>(row)[x];
      out[0] = uint8_t((pixel >> info.BlueShift) & info.BlueMask);
      out[1] = uint8_t((pixel >> info.GreenShift) & info.GreenMask);
      out[2] = uint8_t((pixel >> info.RedShift) & info.RedMask);
    } else {
      pixel = reinterpret_cast<const uint16_t*>(row)[x];
      // The scales widen the channels to eight bits by filling with zeros, so a full five-bit 31
      // becomes 248 and a full six-bit 63 becomes 252.
      out[0] = uint8_t(((pixel >> info.BlueShift) & info.BlueMask) * kFiveBitScale);
      out[1] = uint8_t(((pixel >> info.GreenShift) & info.GreenMask) * kSixBitScale);
      out[2] = uint8_t(((pixel >> info.RedShift) & info.RedMask) * kFiveBitScale);
    }
  }
}

}  // namespace

KX_API void KX_DumpScreenshot(const char* baseName) {
  if (!baseName) return;
  const std::string name = FirstFreeName(baseName);
  const int32_t width = int32_t(KX_Globals.Viewport.Width), height = int32_t(KX_Globals.Viewport.Height);
  FILE* f = kxp::fopen(name.c_str(), "wb");
  if (!f) return;
  uint8_t header[kTgaHeaderBytes] = {};
  header[2] = kTgaTrueColour;
  // Sizes are stored low byte first: a width of 640 gives the bytes 0x80 and 0x02.
  header[12] = uint8_t(width), header[13] = uint8_t(width >> 8);
  header[14] = uint8_t(height), header[15] = uint8_t(height >> 8);
  header[16] = kTgaBits;
  header[17] = kTgaTopLeft;
  std::fwrite(header, 1, sizeof header, f);
  KX_Surface* grab = KXGFX_NewSurface(0, 0, width - 1, height - 1);
  KX_RGBInfo info{};
  GetRGBInfo(grab, &info);
  int32_t pitch = 0;
  auto* bits = static_cast<const uint8_t*>(KX_LockSurface(grab, &pitch));
  const int32_t depth = KX_Globals.ScreenBPP;
  // The rows are read at the back buffer's depth; the grab must hold as much.
  const bool fits = grab && pitch >= width * (depth / 8);
  // ConvertRow reads either 32-bit or 16-bit words, so other depths must not get as far as the
  // loop.
  if (bits && fits && (depth == 16 || depth == 32)) {
    std::vector<uint8_t> row((size_t)width * 3);
    // Surface rows are pitch bytes apart and may be padded, while the file's rows follow one
    // another at exactly width * 3 bytes.
    for (int32_t y = 0; y < height; ++y) {
      ConvertRow(bits + (ptrdiff_t)y * pitch, width, depth, info, row.data());
      std::fwrite(row.data(), 1, row.size(), f);
    }
  }
  std::fclose(f);
  // The unlock is tied to a lock that succeeded and has to come before the surface is freed.
  if (bits) KX_UnlockSurface(grab);
  KX_FreeSurface(grab);
}
