// Writing JPEG pictures through libjpeg.
#include "JpegFile.h"

#include <cstdlib>

namespace kxdata {

// Runs libjpeg's compressor into a memory buffer, asking sample for one row of bytes at a time,
// and returns a copy of the finished file.
Bytes LibJpegBytes(int width, int height, int components, J_COLOR_SPACE fileSpace,
                   const std::function<uint8_t(int x, int y, int c)>& sample, bool progressive, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on the input colour space set above and overwrite the file's colour space,
  // quality and scans, so those choices must follow.
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, fileSpace);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes row(size_t(width) * size_t(components));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < width * components; ++x)
      row[size_t(x)] = sample(x / components, int(c.next_scanline), x % components);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(mem, mem + size);
  // The memory destination leaves its buffer to the caller; destroying the compressor does not
  // release it.
  std::free(mem);
  return out;
}

}  // namespace kxdata
