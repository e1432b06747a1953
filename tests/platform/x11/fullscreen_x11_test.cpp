// A full-screen device on a real X screen that cannot change its mode: the
// program still sees the device's mode as the screen while the device lives,
// and its window's own rectangle again afterwards, whatever size X gives it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>


#include "d3d8.h"
#include "kxp/d3d_test.h"
#include "kxp/window_test.h"
#include "present.h"
#include "xvfb.h"

namespace {

class FullScreenOnX : public kxtest::RealDisplayTest {
 protected:
  FullScreenOnX() { screen_ = "1024x768x24"; }

  static RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
};

TEST_F(FullScreenOnX, ModeIsReportedWhileTheDeviceLivesAndUndoneAfter) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "KXFullScreenOnX";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowExA(0, "KXFullScreenOnX", "Varn", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_TRUE(hwnd);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  Pump(200);
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

  kxp::d3dtest::SetDisplayModes({{640, 480, 60, D3DFMT_X8R8G8B8}});
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = kxtest::FullScreenPresent(640, 480, D3DFMT_X8R8G8B8, D3DFMT_D16);
  pp.hDeviceWindow = hwnd;
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  Pump(500);  // whatever X does with the window meanwhile
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  RECT r = WindowRect(hwnd);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);

  dev->Release();
  Pump(1000);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  r = WindowRect(hwnd);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 200);
  int w = 0, h = 0;
  SDL_GetWindowSize(kxp::SdlWindowOf(hwnd), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);

  d3d->Release();
  kxp::d3dtest::ResetDisplayModes();
  DestroyWindow(hwnd);
}

}  // namespace
