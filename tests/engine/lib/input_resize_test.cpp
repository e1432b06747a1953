// A windowed resize through the window event: the device's back buffer, the
// viewport and the screen size follow, and a clear and a present fill it.
#include <kxp/d3d_test.h>

#include <algorithm>

#include "KXGFX.h"
#include "KX_Input.h"
#include "KX_Screen.h"
#include "device_fixture.h"

namespace {

class InputResize : public DeviceTest {};

TEST_F(InputResize, WindowedResizeGivesABackBufferOfTheNewSize) {
  KX_Settings.Windowed = 1;
  Start(640, 480);
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  KX_OpenViewport(&KX_Globals.Viewport, 0, 0, 639, 479, 0);
  SetWindowPos(window_, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
  KX_EVENT_ResizeWindow(800, 600);
  EXPECT_EQ(KX_Globals.ScreenWidth, 800);
  EXPECT_EQ(KX_Globals.Viewport.X2, 799);
  EXPECT_EQ(KX_Globals.Viewport.Y2, 599);
  ASSERT_EQ(KX_Globals.RenderTarget, KX_Globals.BackBuffer);

  KX_Globals.DrawColor = 0xFF2040C0;
  KX_ClearViewportOpt(&KX_Globals.Viewport, 2);
  const uint64_t presents = kxp::d3dtest::GetCounters(KX_Globals.Device).presents;
  KX_Flip(0);
  EXPECT_EQ(kxp::d3dtest::GetCounters(KX_Globals.Device).presents, presents + 1);
  std::vector<uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(kxp::d3dtest::ReadPixels(KX_Globals.Device, pixels, w, h));
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 600u);
  // The whole new buffer took the clear colour, the last row and column too.
  EXPECT_NE(pixels[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), pixels[0]), std::ptrdiff_t(pixels.size()));
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(InputResize, ShrinkingToNoHeightKeepsTheBackBuffer) {
  KX_Settings.Windowed = 1;
  Start(320, 240);
  ASSERT_EQ(KX_SetMode(320, 240, 60), 1);
  KX_OpenViewport(&KX_Globals.Viewport, 0, 0, 319, 239, 0);
  // A client area one pixel high reaches the resize as height -1.
  KX_EVENT_ResizeWindow(320, -1);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(KX_Globals.BackBuffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Height, 240u);
}

}  // namespace
