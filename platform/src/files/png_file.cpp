// Writing PNG pictures through libpng.
#include <png.h>

#include "kxp/file_writers.h"

namespace kxp {
namespace {

// Encodes RGBA pixels, 8 bits a channel, as a complete PNG in memory. libpng passes its output
// piece by piece to AppendToBytes, which finds the target vector through the io pointer set by
// png_set_write_fn. An error while writing jumps back to the setjmp in PngBytes, which then skips
// the writing, destroys the structs and returns an empty vector.
void AppendToBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> PngBytes(const uint8_t* rgba, int width, int height) {
  std::vector<uint8_t> out;
  if (!rgba || width <= 0 || height <= 0) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Rows are packed without padding: a width of 3 gives 12 bytes, so row 2 starts at byte 24.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Set again after a long jump out of libpng, so it must not live in a register.
  volatile bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_set_write_fn(png, &out, AppendToBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + rowBytes * static_cast<size_t>(y));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) out.clear();
  return out;
}

}  // namespace kxp
