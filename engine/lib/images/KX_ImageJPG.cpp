// JPEG pictures through libjpeg: the reader is fed from the file layer by our
// own source manager and ends decoding errors in the engine's fatal error;
// the writer makes a plain file with the library's own error handling.
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "KXLIB.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"

namespace {

constexpr size_t kInputBufferSize = 4096;

// Even a flat picture costs a Huffman-coded JPEG at least a bit for every
// 8 x 8 block, about 512 pixels a byte: a header claiming far more pixels
// than that for the file's size is refused before anything is decoded. A
// file cut short by some rows stays well inside the bound.
constexpr int64_t kMaxPixelsPerByte = 4096;
constexpr int64_t kPixelSlack = 64 * 64;

// A progressive file may repeat a scan of a few bytes as often as it likes,
// and the library goes over every block of the picture for each one, so a
// file of some kilobytes could take minutes. Reading stops at the first scan
// past this number, as the library's own decoder does when told to (its
// -maxscans) and its own fuzzing does at this same hundred. No encoder we
// know of comes near it: libjpeg's progression writes 10 scans for a colour
// picture, 6 for a grey one and 18 for CMYK, and finer scripts stay within a
// few dozen. So the work is at most a hundred passes over a picture whose
// size the file's size already bounds.
constexpr int kMaxScans = 100;

struct LayerSource {
  jpeg_source_mgr pub;
  KXLIB_File* file;
  JOCTET* buffer;
  boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo) { ((LayerSource*)cinfo->src)->startOfFile = TRUE; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = (LayerSource*)cinfo->src;
  int32_t n = KXLIB_fread(src->buffer, 1, (int32_t)kInputBufferSize, src->file);
  if (n <= 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A truncated file: warn and end the picture with an end-of-image marker,
    // so the library fills in what is missing.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = (JOCTET)0xFF;
    src->buffer[1] = (JOCTET)JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = (size_t)n;
  src->startOfFile = FALSE;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > (long)src->bytes_in_buffer) {
    count -= (long)src->bytes_in_buffer;
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= (size_t)count;
}

// Called as the library reads on, with the number of the scan it is in. The
// error exit reports every decoding error with one text, so none is set.
void LimitScans(j_common_ptr cinfo) {
  if (((j_decompress_ptr)cinfo)->input_scan_number > kMaxScans) cinfo->err->error_exit(cinfo);
}

// Deliberately empty: the buffer lives in libjpeg's pool and the reader closes the file.
void TermSource(j_decompress_ptr) {}

void UseLayerSource(j_decompress_ptr cinfo, KXLIB_File* file) {
  if (!cinfo->src) {
    auto* src = (LayerSource*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                         sizeof(LayerSource));
    src->buffer = (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                      kInputBufferSize);
    cinfo->src = &src->pub;
  }
  auto* src = (LayerSource*)cinfo->src;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->file = file;
}

struct FatalErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// A decoding error is the engine's fatal error. Should a registered handler
// return from it, the reader is left at its setjmp rather than back inside
// the library, which cannot go on after an error.
void ErrorExit(j_common_ptr cinfo) {
  KX_FatalError("Error reading jpeg file", " ");
  longjmp(((FatalErrorManager*)cinfo->err)->jump, 1);
}

// One decoded row into red, green, blue, alpha. Kept out of the reader, whose
// setjmp keeps the compiler from optimising its loops. CMYK rows (also what
// the library makes of YCCK) are stored inverted when the file carries the
// Adobe marker, as the tools that write them do.
__attribute__((noinline)) void ConvertRow(const uint8_t* src, uint8_t* dst, int64_t width, int components,
                                          bool cmyk, bool invertedCmyk) {
  if (cmyk) {
    for (int64_t x = 0; x < width; ++x, src += 4, dst += 4) {
      const int k = invertedCmyk ? src[3] : 255 - src[3];
      for (int c = 0; c < 3; ++c) {
        const int ink = invertedCmyk ? src[c] : 255 - src[c];
        dst[c] = (uint8_t)((ink * k + 127) / 255);
      }
      dst[3] = 255;
    }
    return;
  }
  if (components == 1) {
    // Grey pictures have one byte a pixel.
    for (int64_t x = 0; x < width; ++x, dst += 4) {
      dst[0] = dst[1] = dst[2] = src[x];
      dst[3] = 255;
    }
    return;
  }
  // Colour ones at least three, of which red, green and blue are the first.
  for (int64_t x = 0; x < width; ++x, src += components, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}

}  // namespace

KX_API uint8_t* KX_LoadJPG(const char* name, int32_t* width, int32_t* height) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;

  jpeg_decompress_struct cinfo;
  FatalErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  jpeg_progress_mgr progress = {};
  progress.progress_monitor = LimitScans;
  // Written after setjmp and freed after an error jumps back.
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    KXLIB_fclose(file);
    KX_free(row);
    KX_free(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  UseLayerSource(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // Refused before the library sets up its buffers for the picture.
  if (!KX_ImageSizeOK(cinfo.image_width, cinfo.image_height, 4) ||
      (int64_t)cinfo.image_width * cinfo.image_height > (int64_t)file->Size * kMaxPixelsPerByte + kPixelSlack)
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk) cinfo.out_color_space = JCS_CMYK;
#ifdef JCS_ALPHA_EXTENSIONS
  // Where the library can give red, green, blue and an opaque alpha itself,
  // rows are decoded straight into the picture.
  const bool direct = cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB ||
                      cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (direct) cinfo.out_color_space = JCS_EXT_RGBA;
#else
  const bool direct = false;
#endif
  jpeg_start_decompress(&cinfo);

  const int64_t w = cinfo.output_width, h = cinfo.output_height;
  const int components = cinfo.output_components;
  if (!KX_ImageSizeOK(w, h, 4) || (components != 1 && components < 3) || (direct && components != 4) ||
      (cmyk && components != 4))
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  // Rows are written as they are decoded; rows a short stream leaves
  // undecoded are cleared below, so the block need not be cleared first.
  pixels = (uint8_t*)KX_mallocUncleared((uint32_t)(w * h * 4));
  if (!direct) row = (uint8_t*)KX_malloc((uint32_t)(w * components));
  if (!pixels || (!direct && !row)) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);

  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* dst = pixels + (size_t)cinfo.output_scanline * (size_t)w * 4;
    JSAMPROW rows[1] = {direct ? dst : row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (!direct) ConvertRow(row, dst, w, components, cmyk, cinfo.saw_Adobe_marker);
  }
  const size_t decoded = (size_t)cinfo.output_scanline * (size_t)w * 4;
  memset(pixels + decoded, 0, (size_t)(w * h * 4) - decoded);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  KXLIB_fclose(file);
  KX_free(row);
  if (width) *width = (int32_t)w;
  if (height) *height = (int32_t)h;
  return pixels;
}

KX_API void KX_SaveJPG(const char* name, int32_t quality, const uint8_t* pixels, int32_t width,
                       int32_t height) {
  if (!pixels || !KX_ImageSizeOK(width, height, 4)) return;
  const size_t w = (size_t)width;
  auto* rgb = (uint8_t*)KX_malloc((uint32_t)(w * (size_t)height * 3));
  if (!rgb) return;
  for (size_t i = 0; i < w * (size_t)height; ++i) memcpy(rgb + i * 3, pixels + i * 4, 3);

  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* out = KX_CreateImageFile(name);
  if (!out) {
    fprintf(stderr, "can't open %s\n", name ? name : "");
    exit(1);
  }
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = (JDIMENSION)width;
  cinfo.image_height = (JDIMENSION)height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {rgb + (size_t)cinfo.next_scanline * w * 3};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  fclose(out);
  jpeg_destroy_compress(&cinfo);
  KX_free(rgb);
}
