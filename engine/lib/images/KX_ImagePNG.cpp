// PNG pictures through libpng, fed from the file layer, delivered as 32-bit
// red, green, blue, alpha.
#include <png.h>

#include <csetjmp>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"

using namespace kximg;

namespace {

void ReadFromLayer(png_structp png, png_bytep data, png_size_t length) {
  auto* file = (KXLIB_File*)png_get_io_ptr(png);
  if (!ReadExact(file, data, (int64_t)length)) png_error(png, "Read Error");
}

// Deflate gives at most about 1032 bytes for one compressed byte: pictures
// whose stored rows could not come out of a file this size are refused
// before their buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;
// Largest ancillary chunk read into memory; the pictures we use carry only
// small ones.
constexpr png_alloc_size_t kMaxChunkBytes = 8u * 1024u * 1024u;
constexpr int kAdam7Passes = 7;

// The bytes the picture's rows take in the file once inflated: each row's
// samples at the stored depth plus its filter byte, pass by pass when
// interlaced. The sides are already known to be within the image limits.
uint64_t StoredRowBytes(png_uint_32 width, png_uint_32 height, int channels, int depth, bool interlaced) {
  auto rows = [&](uint64_t w, uint64_t h) {
    return w && h ? ((w * (uint64_t)channels * (uint64_t)depth + 7) / 8 + 1) * h : 0;
  };
  if (!interlaced) return rows(width, height);
  uint64_t total = 0;
  for (int pass = 0; pass < kAdam7Passes; ++pass)
    total += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
  return total;
}

}  // namespace

KX_API uint8_t* KX_LoadPNG(const char* name, int32_t* width, int32_t* height) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;
  png_byte signature[4];
  if (!ReadExact(file, signature, 4) || png_sig_cmp(signature, 0, 4) != 0) {
    KXLIB_fclose(file);
    return nullptr;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    KXLIB_fclose(file);
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    KXLIB_fclose(file);
    return nullptr;
  }
  // Written after setjmp and read after a libpng error jumps back here.
  uint8_t* volatile pixels = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    KXLIB_fclose(file);
    KX_free(pixels);
    return nullptr;
  }
  png_set_read_fn(png, file, ReadFromLayer);
  png_set_sig_bytes(png, 4);
  // A damaged or oversized chunk ends the load instead of being warned about
  // and then allocated; a colour profile is never checked, as it is not used.
  png_set_benign_errors(png, 0);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!KX_ImageSizeOK(w, h, 4) ||
      StoredRowBytes(w, h, png_get_channels(png, info), depth, interlace != PNG_INTERLACE_NONE) >
          (uint64_t)file->Size * kMaxInflateRatio + kInflateSlack)
    png_error(png, "picture larger than its file");

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  // Every picture comes out as 8-bit red, green, blue, alpha, whatever its
  // channels and depth: grey is spread to the three colours and 16-bit
  // channels are cut to their high byte.
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != (png_size_t)w * 4 || png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8)
    png_error(png, "unsupported picture");

  // Every texel is written below (an interlaced picture's passes cover each
  // once), and an error frees the block: it need not be cleared first.
  pixels = (uint8_t*)KX_mallocUncleared((uint32_t)(rowBytes * h));
  if (!pixels) png_error(png, "out of memory");
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels + (size_t)y * rowBytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  KXLIB_fclose(file);
  if (width) *width = (int32_t)w;
  if (height) *height = (int32_t)h;
  return pixels;
}
