// Drawing on a canvas: rectangles and FreeType text.
#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace kxdata {

// Keeps a grid of ARGB words that rectangles and text are drawn into. Fill clips its rectangle
// once and then writes plainly, and Frame is four such fills. Text asks FreeType for a coverage
// bitmap of each character and passes it to Blend, which clips and mixes pixel by pixel. Font owns
// the library and face that Text borrows; Text sets the face's size on each call, since the face
// keeps it between calls.
Font::Font(const std::string& file) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
}

Font::~Font() {
  // The face goes first: closing the library also destroys its faces, so the other order would
  // release the face twice.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

Canvas::Canvas(int width, int height, uint32_t argb)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, argb) {}

Canvas Canvas::FromRgba(const uint8_t* rgba, int width, int height) {
  Canvas c(width, height, 0);
  for (uint32_t& p : c.pixels_) {
    p = static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
        static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
    rgba += 4;
  }
  return c;
}

void Canvas::Fill(int x, int y, int width, int height, uint32_t argb) {
  // Clipping both ends keeps the loops in range: x = -3 with width 5 fills columns 0 and 1.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, width_), y1 = std::min(y + height, height_);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) pixels_[static_cast<size_t>(j) * width_ + i] = argb;
}

void Canvas::Frame(int x, int y, int width, int height, int thickness, uint32_t argb) {
  Fill(x, y, width, thickness, argb);
  Fill(x, y + height - thickness, width, thickness, argb);
  Fill(x, y, thickness, height, argb);
  Fill(x + width - thickness, y, thickness, height, argb);
}

void Canvas::Blend(int x, int y, uint32_t rgb, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  uint32_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const int a = (p >> s) & 0xFF, b = (rgb >> s) & 0xFF;
    // The 127 rounds to nearest: 0 under 255 at coverage 128 gives (32640 + 127) / 255 = 128.
    out |= static_cast<uint32_t>((a * (255 - coverage) + b * coverage + 127) / 255) << s;
  }
  const int alpha = (p >> 24) & 0xFF;
  out |= static_cast<uint32_t>(std::max(alpha, coverage)) << 24;
  p = out;
}

void Canvas::Text(const Font& font, const std::string& text, int pixelHeight, int x, int y, int width, int height,
                  uint32_t rgb) {
  if (!font.IsUsable() || text.empty()) return;
  FT_Face face = font.face_;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
  // Measure the line first, then set it centred.
  long advance = 0;
  for (unsigned char c : text)
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x >> 6;
  // FreeType gives 26.6 fixed point, so >> 6 yields whole pixels; the descender is normally
  // negative.
  const long ascender = face->size->metrics.ascender >> 6, descender = face->size->metrics.descender >> 6;
  long penX = x + (width - advance) / 2;
  // With height 40, ascender 19 and descender -5, the baseline lies (40 - 24) / 2 + 19 = 27 below
  // y.
  const long baseline = y + (height - (ascender - descender)) / 2 + ascender;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col)
        Blend(static_cast<int>(penX + g->bitmap_left + col), static_cast<int>(baseline - g->bitmap_top + row), rgb,
              bm.buffer[row * bm.pitch + col]);
    penX += g->advance.x >> 6;
  }
}

}  // namespace kxdata
