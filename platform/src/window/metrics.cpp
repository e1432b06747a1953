// The screen as programs measure it: its size and depth, the mode a
// full-screen device holds, and GetSystemMetrics.
#include "kxp/clock_test.h"
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace {

constexpr int kHeadlessWidth = 1024;
constexpr int kHeadlessHeight = 768;
// How long SDL's reports of a window's size are ignored after a full-screen
// mode ended: the window system may still deliver the mode's size. Measured
// on the layer's clock, so a test holding its clock still is never late.
constexpr uint64_t kLateSizeMs = 500;
constexpr int kIconSide = 32;  // icons and cursors, in pixels

// The desktop's mode, where there is a real screen to ask and it answers.
bool RealDesktopMode(SDL_DisplayMode* m) {
  if (Headless() || !EnsureVideo()) return false;
  return SDL_GetDesktopDisplayMode(0, m) == 0 && m->w > 0 && m->h > 0;
}

// The screen's mode changed: the window hears of it, then of its own size.
void SendDisplayChange(HWND hwnd) {
  HDC dc = GetDC(nullptr);
  Send(hwnd, WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDeviceCaps(dc, BITSPIXEL)),
       MAKELPARAM(ScreenWidth(), ScreenHeight()));
  SendSize(hwnd);
}

}  // namespace

namespace win {

int ScreenWidth() {
  WindowState& s = Windows();
  if (s.fullScreen) return s.fullWidth;
  if (s.screenWidth > 0) return s.screenWidth;
  SDL_DisplayMode m;
  return RealDesktopMode(&m) ? m.w : kHeadlessWidth;
}

int ScreenHeight() {
  WindowState& s = Windows();
  if (s.fullScreen) return s.fullHeight;
  if (s.screenHeight > 0) return s.screenHeight;
  SDL_DisplayMode m;
  return RealDesktopMode(&m) ? m.h : kHeadlessHeight;
}

}  // namespace win

void BeginFullScreen(HWND hwnd, int width, int height, int bits) {
  WindowState& s = Windows();
  Window* w = Find(hwnd);
  if (!w) return;
  if (s.fullScreen && s.fullScreen != hwnd) EndFullScreen(s.fullScreen);
  if (s.fullScreen != hwnd) s.windowedRect = w->rect;
  s.fullScreen = hwnd;
  s.fullWidth = width;
  s.fullHeight = height;
  s.fullBits = bits;
  s.sizesIgnoredUntil = 0;
  w->rect = RECT{0, 0, width, height};
  w->needsPaint = true;
  SendDisplayChange(hwnd);
}

void EndFullScreen(HWND hwnd) {
  WindowState& s = Windows();
  if (!hwnd || s.fullScreen != hwnd) return;
  // What SDL still says about the full-screen window belongs to the mode.
  PumpSdl();
  s.fullScreen = nullptr;
  Window* w = Find(hwnd);
  if (!w) return;
  w->rect = s.windowedRect;
  SyncSdlGeometry(w);
  s.windowedRectOwner = hwnd;
  s.sizesIgnoredUntil = ClockMicroseconds() / 1000 + kLateSizeMs;
  w->needsPaint = true;
  SendDisplayChange(hwnd);
}

void SetScreenSize(int width, int height) {
  Windows().screenWidth = width;
  Windows().screenHeight = height;
}

void SetDesktopDepth(int bits) { Windows().desktopDepth = bits; }
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    case SM_CXFULLSCREEN: return ScreenWidth();
    case SM_CYFULLSCREEN: return ScreenHeight() - kCaption;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return kSizeFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kIconSide;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

}  // extern "C"
