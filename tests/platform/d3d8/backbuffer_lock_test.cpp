// Locks of the back buffer between OpenGL drawing: what a lock sees, what an
// unlock keeps, and how often pixels cross between memory and OpenGL.
#include "d3d_fixture.h"

namespace {

class BackBufferLock : public D3DTest {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  }
  // GoogleTest calls TearDown even after a fatal failure in SetUp, so back may still be null. The
  // reference is given up before the base class takes the device down.
  void TearDown() override {
    if (back) back->Release();
    D3DTest::TearDown();
  }
  // Draws by clearing one rectangle, whose right and bottom edges are left out: 10 to 20 covers
  // pixels 10 to 19.
  void Fill(LONG x1, LONG y1, LONG x2, LONG y2, D3DCOLOR colour) {
    const D3DRECT r = {x1, y1, x2, y2};
    ASSERT_EQ(dev->Clear(1, &r, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  }
  // The pitch is in bytes, so callers divide it by 4 to step over rows of 32-bit pixels. The
  // returned pointer is for use only until the surface is unlocked.
  uint32_t* Lock(INT& pitch) {
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
    pitch = lr.Pitch;
    return static_cast<uint32_t*>(lr.pBits);
  }
  IDirect3DSurface8* back = nullptr;
};

// Works through both directions in turn: drawing has to show up in the next lock, and what a lock
// wrote has to reach OpenGL without covering drawing made before or after it.
TEST_F(BackBufferLock, SeesDrawingSinceTheLastUnlockAndKeepsDrawingAfterIt) {
  Fill(0, 0, 64, 64, 0x000000);
  INT pitch = 0;
  uint32_t* bits = Lock(pitch);
  bits[0] = 0x00FF0000;  // written through the first lock
  back->UnlockRect();

  Fill(10, 10, 20, 20, 0x0000FF00);  // drawn after the unlock
  Quad(30, 30, 40, 40, 0xFF0000FF);
  bits = Lock(pitch);
  // Captures by reference, so it reads through the pointer and pitch of the second lock. The top
  // byte is masked off because only the colour matters here.
  const auto at = [&](int x, int y) { return bits[y * (pitch / 4) + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(15, 15), 0x00FF00u) << "the lock returned a copy older than the last clear";
  EXPECT_EQ(at(35, 35), 0x0000FFu) << "the lock returned a copy older than the last draw";
  bits[1] = 0x00FFFFFF;
  back->UnlockRect();

  // Drawn while the pixels of the last unlock may still wait in memory: they have to go to OpenGL
  // first, or they would cover this rectangle. Pixel (1, 0) below shows that they did arrive.
  Fill(50, 50, 60, 60, 0x00FF00FF);
  EXPECT_EQ(Pixel(15, 15) & 0xFFFFFF, 0x00FF00u) << "the unlock uploaded a stale copy over the drawing";
  EXPECT_EQ(Pixel(35, 35) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(Pixel(55, 55) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(Pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(BackBufferLock, RepeatedLocksCrossOnceEachWay) {
  Fill(0, 0, 64, 64, 0x00102030);
  // Reset after the clear, so only the traffic of the locks is counted.
  kxp::d3dtest::ResetCounters(dev);
  for (int line = 0; line < 20; ++line) {
    INT pitch = 0;
    uint32_t* bits = Lock(pitch);
    bits[line * (pitch / 4)] = 0x00FFFFFF;
    back->UnlockRect();
  }
  const kxp::d3dtest::Counters between = kxp::d3dtest::GetCounters(dev);
  // The first lock fetches the cleared picture. Nothing is drawn between the other 19, so they go
  // on using the copy in memory.
  EXPECT_EQ(between.surfaceDownloads, 1u);
  // An unlock alone uploads nothing; the copy waits until OpenGL needs it. The small clear below
  // is that moment, and it sends all 20 written pixels in one upload.
  EXPECT_EQ(between.textureUploads, 0u);
  Fill(40, 40, 41, 41, 0);
  EXPECT_EQ(kxp::d3dtest::GetCounters(dev).textureUploads, 1u);
  EXPECT_EQ(Pixel(0, 19) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x102030u);
}

TEST_F(BackBufferLock, PresentShowsWhatTheLastUnlockWrote) {
  Fill(0, 0, 64, 64, 0);
  INT pitch = 0;
  uint32_t* bits = Lock(pitch);
  bits[3 * (pitch / 4) + 3] = 0x00FFFFFF;
  back->UnlockRect();
  // Counting starts after the unlock, so the single upload seen below must have been made by
  // Present.
  kxp::d3dtest::ResetCounters(dev);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(kxp::d3dtest::GetCounters(dev).textureUploads, 1u);
}

// A lock reads a target's own bytes back: the unused byte of an X8R8G8B8
// target is all ones whatever alpha was cleared to, an A8R8G8B8 target keeps
// its alpha, a 5-6-5 target is packed; the test hook's whole picture agrees.
TEST_F(BackBufferLock, LocksReadEachTargetLayoutsOwnBytes) {
  constexpr D3DCOLOR kClear = 0x40336699;
  struct Case {
    D3DFORMAT format;
    uint32_t word;
  };
  // The 5-6-5 word comes from red 0x33 >> 3 = 6, green 0x66 >> 2 = 25 and blue 0x99 >> 3 = 19: 6
  // << 11 | 25 << 5 | 19 is 0x3333.
  const Case cases[] = {{D3DFMT_X8R8G8B8, 0xFF336699}, {D3DFMT_A8R8G8B8, 0x40336699}, {D3DFMT_R5G6B5, 0x3333}};
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(16, 8, c.format, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(target, depth), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    ASSERT_TRUE(kxp::d3dtest::ReadPixels(dev, argb, w, h));
    ASSERT_EQ(argb.size(), size_t{16} * 8);
    // The hook gives 32-bit ARGB whatever the target's format, so its pixel cannot be compared
    // with a packed 16-bit word. The index is pixel (3, 5) of a picture 16 wide, the one read
    // through the lock below.
    if (c.format != D3DFMT_R5G6B5) {
      EXPECT_EQ(argb[5 * 16 + 3], c.word);
    }
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(target->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint8_t*>(lr.pBits) + 5 * lr.Pitch;
    uint32_t word = 0;
    // Two or four bytes are copied, by the format's pixel size. The word starts at zero, so a
    // 16-bit pixel leaves its upper half clear.
    std::memcpy(&word, row + 3 * (c.format == D3DFMT_R5G6B5 ? 2 : 4), c.format == D3DFMT_R5G6B5 ? 2 : 4);
    target->UnlockRect();
    EXPECT_EQ(word, c.word) << std::hex << word;
    // The back buffer is bound again before the target is released, so the device no longer draws
    // to it when this reference goes.
    ASSERT_EQ(dev->SetRenderTarget(back, depth), D3D_OK);
    target->Release();
  }
  depth->Release();
}

}  // namespace
