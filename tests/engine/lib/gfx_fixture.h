// The 2D toolkit's tests: the engine started full screen at 640 x 480 on a
// 16-bit (R5G6B5) or 32-bit back buffer, the back buffer the 2D destination
// clipped to its top-left 64 x 64, and helpers reading the picture back.
#pragma once

#include <kxp/d3d_test.h>

#include "KXGFX.h"
#include "KXGFX_Internal.h"
#include "KX_Screen.h"
#include "KX_SurfaceInternal.h"
#include "method_fixture.h"
#include "picture.h"

class GfxTest : public MethodTest, public ::testing::WithParamInterface<int> {
 protected:
  // The engine offers no full-screen mode below 640 x 400.
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr D3DCOLOR kBlack = 0x000000;
  static constexpr D3DCOLOR kRed = 0xFF0000;
  static constexpr D3DCOLOR kGreen = 0x00FF00;
  static constexpr D3DCOLOR kBlue = 0x0000FF;
  static constexpr D3DCOLOR kWhite = 0xFFFFFF;

  void SetUp() override {
    MethodTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartAtDepth(GetParam()));
  }
  void TearDown() override {
    KX_Dest = KX_DestRecord{};
    MethodTest::TearDown();
  }

  void StartAtDepth(int depth) {
    const D3DFORMAT format = depth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    kxp::d3dtest::SetDisplayModes({D3DDISPLAYMODE{kWidth, kHeight, 60, format}});
    KX_Settings.Windowed = 0;
    KX_Settings.Use32BitColour = depth == 32;
    Start(kWidth, kHeight);
    ASSERT_EQ(KX_SetMode(kWidth, kHeight, 60), 1);
    ASSERT_EQ(KX_Globals.ScreenBPP, depth);
    KX_OpenScreen(1);
    KXGFX_Clip(0, 0, kSize - 1, kSize - 1);
    Fill(kBlack);
  }

  // The whole back buffer cleared by the device to an RGB colour.
  static void Fill(D3DCOLOR rgb) {
    KXGFX_SetColor(rgb << 8 | 0xFF);
    KXGFX_Bar(0, 0, kSize - 1, kSize - 1);
  }

  static D3DCOLOR Pixel(int x, int y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, UINT(x), UINT(y)) & 0xFFFFFF; }

  // The picture as rows of characters: '#' where the pixel is the colour.
  static std::vector<std::string> Rows(int x, int y, int w, int h, D3DCOLOR colour) {
    const kxtest::Picture picture(KX_Globals.Device);
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
      std::string row;
      for (int c = 0; c < w; ++c) row += (picture.At(UINT(x + c), UINT(y + r)) & 0xFFFFFF) == colour ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  // A glyph of the built-in font in the same form, width columns wide.
  static std::vector<std::string> Glyph(int code, int w = 8) {
    const uint8_t* font = KXGFX_BuiltinFont;
    const int at = font[1553 + code * 2] | font[1554 + code * 2] << 8;
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r) {
      std::string row;
      for (int c = 0; c < w; ++c) row += font[at + 4 + r] & (0x80 >> c) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

inline std::string DepthName(const ::testing::TestParamInfo<int>& info) {
  return "Bits" + std::to_string(info.param);
}
