// A full-screen device's mode is the screen the program sees while the
// device lives: screen metrics, the desktop, the device window and the
// messages the window gets, all undone when the device goes windowed or away.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "d3d8.h"
#include "kxp/clock_test.h"
#include "kxp/d3d_test.h"
#include "kxp/window_test.h"
#include "popup_window.h"
#include "present.h"

namespace {

struct Msg {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Msg> g_log;

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DISPLAYCHANGE || msg == WM_SIZE) g_log.push_back({msg, w, l});
  return DefWindowProcA(hwnd, msg, w, l);
}

class Direct3DFullScreenMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxp::EnsureVideo());
    window_ = kxtest::MakePopupWindow("KXFullScreenMode", Record, "Varn", 320, 200, 10, 20);
    ASSERT_TRUE(window_);
    kxp::d3dtest::SetDisplayModes({{640, 480, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}});
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    g_log.clear();
    // Late reports are ignored for a while after the mode ends: on the test
    // clock that while lasts however slowly the test runs.
    kxp::UseTestClock();
  }
  void TearDown() override {
    kxp::UseSystemClock();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    DestroyWindow(window_);
    kxp::d3dtest::ResetDisplayModes();
  }

  D3DPRESENT_PARAMETERS FullScreen(UINT w, UINT h, D3DFORMAT f) {
    D3DPRESENT_PARAMETERS pp = kxtest::FullScreenPresent(w, h, f, D3DFMT_D16);
    pp.hDeviceWindow = window_;
    return pp;
  }

  // What the program sees of the screen and of its window.
  void ExpectScreen(int w, int h, int bits, RECT window) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
    RECT desk{};
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(desk.right, w);
    EXPECT_EQ(desk.bottom, h);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), w);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), h);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), bits);
    RECT r{};
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.left, window.left);
    EXPECT_EQ(r.top, window.top);
    EXPECT_EQ(r.right, window.right);
    EXPECT_EQ(r.bottom, window.bottom);
  }

  // The window heard of the new screen, then of its own size.
  void ExpectMessages(int w, int h, int bits, int cw, int ch) {
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].msg, UINT(WM_DISPLAYCHANGE));
    EXPECT_EQ(g_log[0].w, WPARAM(bits));
    EXPECT_EQ(g_log[0].l, MAKELPARAM(w, h));
    EXPECT_EQ(g_log[1].msg, UINT(WM_SIZE));
    EXPECT_EQ(g_log[1].l, MAKELPARAM(cw, ch));
    g_log.clear();
  }

  // SDL reports a new size of the window, as a window system may.
  void PushSize(int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(kxp::SdlWindowOf(window_));
    e.window.data1 = w;
    e.window.data2 = h;
    SDL_PushEvent(&e);
  }

  HWND window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
};

TEST_F(Direct3DFullScreenMode, TheModeIsTheScreenUntilTheDeviceGoesWindowedOrAway) {
  const RECT before{10, 20, 330, 220};
  for (bool byReset : {true, false}) {
    SCOPED_TRACE(byReset ? "windowed reset" : "release");
    D3DPRESENT_PARAMETERS pp = FullScreen(640, 480, D3DFMT_R5G6B5);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev_),
              D3D_OK);
    ExpectScreen(640, 480, 16, RECT{0, 0, 640, 480});
    ExpectMessages(640, 480, 16, 640, 480);
    // SDL's own idea of the window's size does not change the mode's.
    PushSize(1024, 768);
    kxp::PumpEvents();
    ExpectScreen(640, 480, 16, RECT{0, 0, 640, 480});
    ASSERT_TRUE(g_log.empty());

    D3DPRESENT_PARAMETERS bigger = FullScreen(800, 600, D3DFMT_X8R8G8B8);
    ASSERT_EQ(dev_->Reset(&bigger), D3D_OK);
    ExpectScreen(800, 600, 32, RECT{0, 0, 800, 600});
    ExpectMessages(800, 600, 32, 800, 600);

    if (byReset) {
      D3DPRESENT_PARAMETERS windowed = kxtest::WindowedPresent(320, 200);
      windowed.hDeviceWindow = window_;
      ASSERT_EQ(dev_->Reset(&windowed), D3D_OK);
    }
    dev_->Release();
    dev_ = nullptr;
    ExpectScreen(1024, 768, 32, before);
    ExpectMessages(1024, 768, 32, 320, 200);
    PushSize(800, 600);  // a late report of the mode's size
    kxp::PumpEvents();
    ExpectScreen(1024, 768, 32, before);
    ASSERT_TRUE(g_log.empty());
  }
  // Half a second on, SDL's reports are the window's own again.
  kxp::AdvanceTestClock(500);
  PushSize(400, 300);
  kxp::PumpEvents();
  ExpectScreen(1024, 768, 32, RECT{10, 20, 410, 320});
}

}  // namespace
