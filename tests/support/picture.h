// The current render target read back once, for tests that look at many of
// its pixels: each kxp::d3dtest::ReadPixel reads the whole target, which a
// loop over a block would repeat for every pixel.
#pragma once

#include <d3d8.h>
#include <kxp/d3d_test.h>

#include <cstdint>
#include <vector>

namespace kxtest {

class Picture {
 public:
  explicit Picture(IDirect3DDevice8* device) {
    if (!kxp::d3dtest::ReadPixels(device, argb_, width_, height_)) width_ = height_ = 0;
  }
  // A pixel as ReadPixel gives it: A8R8G8B8, 0 outside the target.
  D3DCOLOR At(UINT x, UINT y) const { return x < width_ && y < height_ ? argb_[(size_t)y * width_ + x] : 0; }

 private:
  std::vector<uint32_t> argb_;
  UINT width_ = 0, height_ = 0;
};

}  // namespace kxtest
