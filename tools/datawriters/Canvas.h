// A picture being drawn for the data writers: 32-bit ARGB pixels, filled
// rectangles, frames and text set in a TrueType font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kxdata {

// One TrueType face; not usable when the file does not load.
class Font {
 public:
  explicit Font(const std::string& file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  bool IsUsable() const { return face_ != nullptr; }

 private:
  friend class Canvas;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

class Canvas {
 public:
  // All pixels argb.
  Canvas(int width, int height, uint32_t argb);
  // A picture given as bytes R, G, B, A a pixel, rows top first (the layout
  // the engine's decoders give).
  static Canvas FromRgba(const uint8_t* rgba, int width, int height);

  // Rectangles are clipped to the canvas.
  void Fill(int x, int y, int width, int height, uint32_t argb);
  // A border of the given thickness inside the rectangle.
  void Frame(int x, int y, int width, int height, int thickness, uint32_t argb);
  // One pixel; outside the canvas nothing happens.
  void Set(int x, int y, uint32_t argb) { Fill(x, y, 1, 1, argb); }
  // The text in colour rgb, pixelHeight high, centred in the rectangle; its
  // coverage blends over what is there (opaque where fully covered).
  void Text(const Font& font, const std::string& text, int pixelHeight, int x, int y, int width, int height,
            uint32_t rgb);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  void Blend(int x, int y, uint32_t rgb, int coverage);

  int width_, height_;
  std::vector<uint32_t> pixels_;  // rows top first
};

}  // namespace kxdata
