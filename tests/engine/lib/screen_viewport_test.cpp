// The viewport record and its effect on the 2D clip rectangle.
#include <gtest/gtest.h>

#include "KX_Globals.h"
#include "KX_Screen.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"

namespace {

// Both corners are inclusive, so the width is x2 - x1 + 1 and the centre is x1 plus half of it:
// 100 to 299 is 200 wide with its centre at 200. The single-pixel case gives 10.5, so halves are
// not rounded, and the last case has corners left of and above zero.
TEST(ScreenViewport, OpenFillsTheElevenWords) {
  struct Case { int32_t x1, y1, x2, y2, flags; float w, h, cx, cy; };
  const Case cases[] = {
      {0, 0, 799, 599, 8, 800, 600, 400, 300},
      {10, 20, 10, 20, 0, 1, 1, 10.5f, 20.5f},
      {100, 50, 299, 149, 3, 200, 100, 200, 100},
      {-20, -10, 19, 9, 1, 40, 20, 0, 0},
  };
  for (const Case& c : cases) {
    KX_Viewport v;
    KX_OpenViewport(&v, c.x1, c.y1, c.x2, c.y2, c.flags);
    EXPECT_EQ(v.Width, c.w);
    EXPECT_EQ(v.Height, c.h);
    EXPECT_EQ(v.HalfWidth, c.w / 2);
    EXPECT_EQ(v.HalfHeight, c.h / 2);
    EXPECT_EQ(v.CentreX, c.cx);
    EXPECT_EQ(v.CentreY, c.cy);
    EXPECT_EQ(v.X1, c.x1);
    EXPECT_EQ(v.Y1, c.y1);
    EXPECT_EQ(v.X2, c.x2);
    EXPECT_EQ(v.Y2, c.y2);
    EXPECT_EQ(v.Flags, c.flags);
    // The 2D clip rectangle follows the viewport.
    EXPECT_EQ(KX_Dest.ClipLeft, c.x1);
    EXPECT_EQ(KX_Dest.ClipTop, c.y1);
    EXPECT_EQ(KX_Dest.ClipRight, c.x2);
    EXPECT_EQ(KX_Dest.ClipBottom, c.y2);
  }
  static_assert(sizeof(KX_Viewport) == 44, "eleven 32-bit words");
}

TEST(ScreenViewport, ResizeKeepsTheFlagsAndMakesItCurrent) {
  KX_Viewport v;
  KX_OpenViewport(&v, 0, 0, 639, 479, 8);
  // The new width, 1023 - 0 + 1 = 1024, has to reach three places: the record itself, the engine's
  // current viewport and the viewport kept for the current adapter.
  KX_ResizeViewport(&v, 0, 0, 1023, 767);
  EXPECT_EQ(v.Flags, 8);
  EXPECT_EQ(v.Width, 1024.0f);
  EXPECT_EQ(KX_Globals.Viewport.Width, 1024.0f);
  EXPECT_EQ(KX_Globals.Viewport.Flags, 8);
  const auto& vp = KX_Globals.Adapters[KX_Globals.CurrentAdapter].Viewport;
  EXPECT_EQ(vp.Width, 1024u);
  EXPECT_EQ(vp.Height, 768u);
}

}  // namespace
