// Presenting frames, recovering a lost device, switching render targets and
// the screen as a 2D destination.
#include <kxp/clock_test.h>
#include <kxp/window_test.h>

#include <cstring>

#include "KXGFX.h"
#include "KX_Screen.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "device_fixture.h"

namespace {

// Each test calls a start helper first, then drives the engine's screen functions and checks
// KX_Globals, KX_Dest and the test device's counters. An ASSERT inside a helper returns from the
// helper alone, so the test body still runs on after a failed start.
class ScreenFlip : public DeviceTest {
 protected:
  void StartWindowed() {
    KX_Settings.Windowed = 1;
    Start(320, 240);
    ASSERT_EQ(KX_SetMode(320, 240, 60), 1);
  }
  // The mode list is set before Start, and KX_SetMode then asks for exactly the one mode listed,
  // 640 by 480 at 60 Hz.
  void StartFullScreen() {
    kxp::d3dtest::SetDisplayModes({D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8}});
    KX_Settings.Windowed = 0;
    KX_Settings.Use32BitColour = 1;
    Start(640, 480);
    ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  }
  uint64_t Presents() { return kxp::d3dtest::GetCounters(KX_Globals.Device).presents; }
};

TEST_F(ScreenFlip, PresentsAndTogglesTheParity) {
  StartWindowed();
  const uint64_t before = Presents();
  KX_Flip(0);
  EXPECT_EQ(Presents(), before + 1);
  EXPECT_EQ(KX_Globals.FlipParity, 1);
  KX_Flip(0);
  EXPECT_EQ(Presents(), before + 2);
  EXPECT_EQ(KX_Globals.FlipParity, 0);
}

TEST_F(ScreenFlip, MinimisedWindowIsNotPresentedNorWaitedFor) {
  StartWindowed();
  kxp::UseTestClock();
  kxp::MinimiseWindow(window_);
  RECT r{};
  GetClientRect(window_, &r);
  ASSERT_EQ(r.bottom, r.top);
  // The loss is left in force, so a flip that went on to present would meet D3DERR_DEVICELOST and
  // start waiting. An unmoved clock and no report show that the window is checked before that.
  kxp::d3dtest::ForceDeviceLoss(KX_Globals.Device);
  const uint64_t before = Presents();
  const uint64_t clock = kxp::ClockMicroseconds();
  KX_Flip(0);
  EXPECT_EQ(Presents(), before);
  EXPECT_EQ(kxp::ClockMicroseconds(), clock);  // no Sleep
  EXPECT_EQ(KX_Globals.FlipParity, 1);
  EXPECT_TRUE(Fatals().empty());
  kxp::UseSystemClock();
}

TEST_F(ScreenFlip, LostDeviceIsResetAndItsStateRebuilt) {
  StartFullScreen();
  IDirect3DDevice8* device = KX_Globals.Device;

  // A managed texture with known texels must survive the reset.
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Each texel holds its own position, y in the second-lowest byte and x in the lowest: x 3, y 2
  // gives 0xFF000203. Rows are stepped by Pitch in bytes, which may exceed the 16 bytes of four
  // texels.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(static_cast<void*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch))[x] = 0xFF000000u | (y << 8) | x;
  managed->UnlockRect(0);

  KX_OpenScreen(1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // away from the default
  kxp::d3dtest::ForceDeviceLoss(device);
  // Ending the loss makes the device ready for a reset, so the flip can recover without the loss
  // having to end while it waits.
  kxp::d3dtest::EndDeviceLoss(device);
  KX_Flip(0);

  EXPECT_TRUE(Fatals().empty());
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  ASSERT_NE(KX_Globals.BackBuffer, nullptr);
  EXPECT_EQ(KX_Globals.RenderTarget, KX_Globals.BackBuffer);
  EXPECT_EQ(KX_Dest.Surface, KX_Globals.BackBuffer);
  // A reset alone would leave Direct3D 8's own default, D3DCULL_CCW, so D3DCULL_NONE shows that
  // the engine sent its states again.
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  EXPECT_EQ(KX_Globals.FlipParity, 1);

  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(static_cast<uint32_t*>(static_cast<void*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch))[x],
                0xFF000000u | (y << 8) | x);
  managed->UnlockRect(0);
  managed->Release();

  // The next frame presents normally.
  const uint64_t before = Presents();
  KX_Flip(0);
  EXPECT_EQ(Presents(), before + 1);
}

TEST_F(ScreenFlip, ResetsThatKeepFailingAreReportedAfterThree) {
  StartFullScreen();
  IDirect3DDevice8* device = KX_Globals.Device;
  kxp::d3dtest::ForceDeviceLoss(device);
  kxp::d3dtest::EndDeviceLoss(device);
  // Parameters no device can be reset with.
  Present().BackBufferFormat = D3DFMT_D16;
  Present().BackBufferWidth = 0;
  Present().BackBufferHeight = 0;
  // The flip returns after the report, because the test's handler records it rather than ending
  // the program, and the parity still changes.
  KX_Flip(0);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].title, "KX_Flip");
  EXPECT_EQ(KX_Globals.FlipParity, 1);
}

TEST_F(ScreenFlip, RenderTargetSwitchAndBack) {
  StartFullScreen();
  KX_Settings.LogEnabled = 1;
  IDirect3DSurface8* before = KX_Globals.RenderTarget;
  // A null target is ignored: the current one stays and no log is written, though logging is on.
  KX_SetRenderTarget(nullptr);
  EXPECT_EQ(KX_Globals.RenderTarget, before);
  EXPECT_FALSE(Exists("kx.log"));

  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(KX_Globals.Device->CreateTexture(1024, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                             D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  // A 640 by 480 viewport fits inside the 1024 by 512 texture, so setting it on the new target
  // succeeds.
  KX_OpenViewport(&KX_Globals.Viewport, 0, 0, 639, 479, 8);
  KX_SetRenderTarget(surface);
  EXPECT_EQ(KX_Globals.RenderTarget, surface);
  IDirect3DSurface8* current = nullptr;
  KX_Globals.Device->GetRenderTarget(&current);
  EXPECT_EQ(current, surface);
  // GetRenderTarget adds a reference that the caller must give back.
  if (current) current->Release();
  EXPECT_TRUE(LogHas("Switching Render Target: w: 1024 h: 512"));
  for (const auto& f : Fatals()) ADD_FAILURE() << f.title << ": " << f.message;

  // Drawing into a texture leaves the screen closed; opening it again returns
  // to the back buffer in full screen.
  KX_Globals.ScreenOpen = 0;
  KX_OpenScreen(1);
  EXPECT_EQ(KX_Globals.ScreenOpen, 1);
  EXPECT_EQ(KX_Globals.RenderTarget, KX_Globals.BackBuffer);
  KX_Globals.Device->GetRenderTarget(&current);
  EXPECT_EQ(current, KX_Globals.BackBuffer);
  if (current) current->Release();
  surface->Release();
  texture->Release();
}

TEST_F(ScreenFlip, RenderTargetSmallerThanTheViewportIsFatal) {
  StartFullScreen();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(KX_Globals.Device->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                             D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  // The current viewport is larger than 64 by 32, and Direct3D refuses a viewport that reaches
  // outside the target.
  KX_SetRenderTarget(surface);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "SetViewport Failed");
  EXPECT_EQ(Fatals()[0].title, "KX_SetMode");
  // In full screen this returns the device to the back buffer, before the texture used as target
  // is released.
  KX_OpenScreen(1);
  surface->Release();
  texture->Release();
}

TEST_F(ScreenFlip, OpenScreenInAWindowKeepsTheRenderTarget) {
  StartWindowed();
  IDirect3DSurface8* marker = KX_Globals.RenderTarget;
  KX_Globals.ScreenOpen = 0;
  // Null is a mark here: in a window, opening the screen must leave it untouched, yet still aim
  // KX_Dest at the surface that was the target before.
  KX_Globals.RenderTarget = nullptr;
  KX_OpenScreen(1);
  EXPECT_EQ(KX_Globals.RenderTarget, nullptr);
  EXPECT_EQ(KX_Dest.Surface, marker);
  EXPECT_EQ(KX_Dest.ClipRight, 319);
  EXPECT_EQ(KX_Dest.ClipBottom, 239);
  KX_OpenScreen(0);
  EXPECT_EQ(KX_Globals.ScreenOpen, 0);
}

TEST_F(ScreenFlip, ViewportClearTouchesOnlyItsRectangle) {
  StartWindowed();
  IDirect3DDevice8* device = KX_Globals.Device;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  KX_Viewport v;
  // Both corners belong to the viewport, so it covers x 10 to 29 and y 20 to 39. The reads below
  // take two opposite corners inside it and the pixels just right of and just above it.
  KX_OpenViewport(&v, 10, 20, 29, 39, 8);
  KX_Globals.DrawColor = 0x11223344u;  // red, green, blue, alpha
  KX_ClearViewportOpt(&v, 2);
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 10, 20) & 0xFFFFFFu, 0x112233u);
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 29, 39) & 0xFFFFFFu, 0x112233u);
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 30, 39) & 0xFFFFFFu, 0u);
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 10, 19) & 0xFFFFFFu, 0u);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(ScreenFlip, BeginScreenLocksTheBackBuffer) {
  StartWindowed();
  KX_OpenScreen(1);
  uint8_t* bits = static_cast<uint8_t*>(KX_BeginScreen());
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(KX_Dest.Bits, bits);
  // At least two bytes a pixel, the 16-bit case: 640 bytes for 320 pixels.
  EXPECT_GE(KX_Dest.Pitch, 320 * 2);
  std::memset(bits, 0, size_t(KX_Dest.Pitch));  // the first row is ours to write
  KX_EndScreen();
}

}  // namespace
