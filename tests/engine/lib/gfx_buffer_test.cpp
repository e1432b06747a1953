// The toolkit's pixel-buffer helpers: nearest-neighbour resizing of 32-bit
// buffers and the closest palette entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KXGFX_Buffer.h"
#include "KX_Memory.h"
#include "KX_TextureFormats.h"

namespace {

// Source pixels numbered by position, so a result names where it came from.
std::vector<uint32_t> Resized(int newW, int newH, int w, int h) {
  std::vector<uint32_t> source(size_t(w * h));
  for (int i = 0; i < w * h; ++i) source[size_t(i)] = uint32_t(i);
  // The returned buffer is the caller's to release with KX_free. After a null return the result
  // keeps its zeros, so a refused resize fails the comparison instead of crashing.
  uint8_t* out = KXGFX_ResizeBuffer32(newW, newH, reinterpret_cast<uint8_t*>(source.data()), w, h);
  std::vector<uint32_t> result(size_t(newW * newH));
  if (out) std::memcpy(result.data(), out, result.size() * 4);
  KX_free(out);
  return result;
}

TEST(GfxBuffer, ResizeTakesNearestSourcePixels) {
  struct Case {
    int newW, newH, w, h;
    std::vector<uint32_t> want;
  };
  // The wanted values follow x * w / newW rounded down: from 3 columns to 2, column 1 reads source
  // 1; from 2 rows to 3, rows 0 and 1 both read row 0.
  const Case cases[] = {
      {2, 2, 4, 4, {0, 2, 8, 10}},  // (0, 0), (2, 0), (0, 2), (2, 2)
      {4, 1, 2, 1, {0, 0, 1, 1}},
      {2, 1, 3, 1, {0, 1}},
      {1, 3, 1, 2, {0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Resized(c.newW, c.newH, c.w, c.h), c.want) << c.w << "x" << c.h;
  EXPECT_EQ(KXGFX_ResizeBuffer32(2, 2, nullptr, 4, 4), nullptr);
}

TEST(GfxBuffer, ClosestColourTakesTheFirstOfEqualEntries) {
  uint8_t palette[768] = {};
  for (int i : {3, 7}) palette[i * 3] = 255;
  palette[5 * 3] = 250, palette[5 * 3 + 1] = 10;
  EXPECT_EQ(KX_ClosestColor(255, 0, 0, palette), 3);
  // This colour is off entry 5 by 1 and 2, but off entry 3 by 6 and 12.
  EXPECT_EQ(KX_ClosestColor(249, 12, 0, palette), 5);
  // Every entry except 3, 5 and 7 is black, so the lowest index wins.
  EXPECT_EQ(KX_ClosestColor(0, 0, 0, palette), 0);
}

}  // namespace
