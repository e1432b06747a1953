// Off-screen surfaces on the device: allocation, locking, rectangle copies
// and the scaled copy between surfaces.
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "core_fixture.h"
#include "texture_format_device.h"

namespace {

// Opens the device before each test. The helpers lock and unlock the surface around their own
// pixel access, so a test can call them between library calls without holding a lock itself.
class SurfaceDevice : public EngineDeviceTest {
 protected:
  void SetUp() override {
    EngineDeviceTest::SetUp();
    Open();
  }
  // Pixels count up from base in row order and wrap at 256, so a 16 x 16 surface filled from 0
  // holds each byte value once and a pixel's value tells where it came from. Rows are stepped by
  // pitch, which may exceed w. The caller frees the surface.
  KX_Surface* Filled(int w, int h, uint8_t base) {
    KX_Surface* s = KX_AllocateSurface(w, h, D3DFMT_P8);
    EXPECT_NE(s, nullptr);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    EXPECT_NE(bits, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[y * pitch + x] = (uint8_t)(base + y * w + x);
    KX_UnlockSurface(s);
    return s;
  }
  // Takes a lock of its own for one pixel, so tests close the destination before calling it. The
  // caller keeps x and y inside the surface.
  static uint8_t At(KX_Surface* s, int x, int y) {
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    const uint8_t v = bits[y * pitch + x];
    KX_UnlockSurface(s);
    return v;
  }
};

TEST_F(SurfaceDevice, AllocateSizesAndNulls) {
  KX_Surface* s = KX_AllocateSurface(64, 32, D3DFMT_P8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(KX_GetSurfaceWidth(s), 64);
  EXPECT_EQ(KX_GetSurfaceHeight(s), 32);
  KX_SetDest(s);
  EXPECT_EQ(KX_Dest.Surface, s);
  // Clip edges are inclusive: the last column and row, not the width and height.
  EXPECT_EQ(KX_Dest.ClipRight, 63);
  EXPECT_EQ(KX_Dest.ClipBottom, 31);
  ASSERT_NE(KX_OpenDest(), nullptr);
  EXPECT_GE(KX_Dest.Pitch, 64);
  KX_Dest.Bits[KX_Dest.Pitch * 31 + 63] = 77;
  KX_CloseDest();
  EXPECT_EQ(At(s, 63, 31), 77);
  KX_FreeSurface(s);

  EXPECT_EQ(KX_AllocateSurface(0, 10, D3DFMT_P8), nullptr);
  EXPECT_EQ(KX_AllocateSurface(10, -1, D3DFMT_P8), nullptr);
  EXPECT_EQ(KX_GetSurfaceWidth(nullptr), 0);
  EXPECT_EQ(KX_GetSurfaceHeight(nullptr), 0);
  EXPECT_EQ(KX_LockSurface(nullptr, nullptr), nullptr);
  // The calls from here on have no result to check; they pass by returning.
  KX_FreeSurface(nullptr);
  KX_UnlockSurface(nullptr);
  KX_StretchToDest(0, 0, 1, 1, nullptr, 0);
  KX_CopySurfaceRect(0, 0, 1, 1, nullptr, 0, 0, nullptr);
}

TEST_F(SurfaceDevice, CopyRectTakesCornersInEitherOrderAndClipsThem) {
  KX_Surface* src = Filled(16, 16, 0);
  KX_Surface* dst = KX_AllocateSurface(16, 16, D3DFMT_P8);
  // Both corners are inclusive, so columns and rows 0 to 10 are copied and land on x 2 to 12 and y
  // 3 to 13.
  KX_CopySurfaceRect(10, 10, 0, 0, src, 2, 3, dst);
  EXPECT_EQ(At(dst, 2, 3), 0);
  EXPECT_EQ(At(dst, 12, 13), 10 * 16 + 10);
  EXPECT_EQ(At(dst, 13, 13), 0) << "the square is 11 wide";
  // Corners beyond the source are clipped to it.
  KX_Surface* whole = KX_AllocateSurface(16, 16, D3DFMT_P8);
  KX_CopySurfaceRect(-5, -5, 99, 99, src, 0, 0, whole);
  EXPECT_EQ(At(whole, 15, 15), 255);
  KX_FreeSurface(src);
  KX_FreeSurface(dst);
  KX_FreeSurface(whole);
}

TEST_F(SurfaceDevice, StretchBetweenSurfaces) {
  // Starting at 1 gives rows 1 2 and 3 4, so no source pixel can be confused with the 0 expected
  // outside the target.
  KX_Surface* src = Filled(2, 2, 1);
  KX_Surface* dst = KX_AllocateSurface(8, 8, D3DFMT_P8);
  KX_SetDest(dst);
  ASSERT_NE(KX_OpenDest(), nullptr);
  // The inclusive target is 4 x 4, so each source pixel fills a 2 x 2 block: (2, 1) reads source
  // (1, 0), which is 2.
  KX_StretchToDest(0, 0, 3, 3, src, 0);
  KX_CloseDest();
  EXPECT_EQ(At(dst, 0, 0), 1);
  EXPECT_EQ(At(dst, 1, 1), 1);
  EXPECT_EQ(At(dst, 2, 1), 2);
  EXPECT_EQ(At(dst, 3, 3), 4);
  EXPECT_EQ(At(dst, 4, 4), 0);
  KX_FreeSurface(src);
  KX_FreeSurface(dst);
}

class SurfaceDeviceLog : public CoreTest {};

TEST_F(SurfaceDeviceLog, AllocationLogsItsSize) {
  KX_Settings.LogEnabled = 1;
  // The size is logged even though the request is refused.
  EXPECT_EQ(KX_AllocateSurface(0, 10, D3DFMT_P8), nullptr);
  KX_StretchToDest(0, 0, 1, 1, nullptr, 0);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Allocate Surface: w 0  h 10");
  EXPECT_EQ(lines[1], "ERROR - Attempt to resize NULL Surface");
}

}  // namespace

namespace {

class SurfaceDeviceText : public SurfaceDevice {};

TEST_F(SurfaceDeviceText, PrintfDrawsFormattedTextIntoTheDestination) {
  KX_Surface* s = KX_AllocateSurface(64, 16, D3DFMT_P8);
  KX_SetDest(s);
  SetDestTextForeground(5);
  SetDestTextBackground(9);
  SetDestTextTransparent(0);
  // "I" has its stem in its third column, rows 1-6.
  KX_printf(2, 1, "%c", 'I');
  // Column 2 of a glyph drawn at x 2 is x 4, and rows 1 to 6 from y 1 are y 2 to 7.
  EXPECT_EQ(At(s, 4, 2), 5);
  EXPECT_EQ(At(s, 4, 7), 5);
  EXPECT_EQ(At(s, 4, 8), 0) << "transparent mode leaves the box alone";
  EXPECT_EQ(At(s, 5, 4), 0);
  // A byte above 127 draws nothing and takes no room; the next glyph follows
  // 8 pixels on.
  KX_printf(20, 8, "%sI%d", "\xC8", 1);
  EXPECT_EQ(At(s, 22, 10), 5);
  EXPECT_EQ(At(s, 28 + 2, 8 + 6), 5) << "the foot of the 1";
  // Opaque mode fills the rest of the box in the background colour.
  SetDestTextTransparent(2);
  KX_printf(40, 0, "I");
  EXPECT_EQ(At(s, 40, 0), 9);
  EXPECT_EQ(At(s, 42, 1), 5);
  KX_FreeSurface(s);
}

TEST_F(SurfaceDeviceText, LongTextsAreCutAtTheBuffer) {
  KX_Surface* s = KX_AllocateSurface(16, 8, D3DFMT_P8);
  KX_SetDest(s);
  SetDestTextForeground(3);
  const std::string text(1000, 'I');
  KX_printf(0, 0, "%s%s", text.c_str(), text.c_str());
  // The surface is two 8-pixel glyphs wide, so the stems fall at x 2 and 10.
  EXPECT_EQ(At(s, 2, 1), 3);
  EXPECT_EQ(At(s, 10, 1), 3);
  KX_FreeSurface(s);
}

}  // namespace
