// Device contexts and stock objects: painting and what a screen can show.
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// Stock objects only need distinct addresses.
HDC__ g_desktopDc;
constexpr int kStockObjects = 8;
HGDIOBJ__ g_stockObjects[kStockObjects];
// What a screen reports when none can be asked (headless, or SDL refuses).
constexpr int kDefaultBits = 32;
constexpr int kDefaultRefresh = 60;


}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  ps->hdc = &w->dc;
  GetClientRect(hwnd, &ps->rcPaint);
  ps->fErase = w->needsPaint;
  w->needsPaint = false;
  return ps->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd || hwnd == &g_desktop) return &g_desktopDc;
  Window* w = Find(hwnd);
  return w ? &w->dc : nullptr;
}

int WINAPI ReleaseDC(HWND, HDC hdc) { return hdc ? 1 : 0; }

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  WindowState& s = Windows();
  if (!hdc) return 0;
  switch (index) {
    case BITSPIXEL: {
      if (s.fullScreen) return s.fullBits;
      if (s.desktopDepth > 0) return s.desktopDepth;
      if (Headless() || !EnsureVideo()) return kDefaultBits;
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(0, &m) != 0) return kDefaultBits;
      int bits = SDL_BITSPERPIXEL(m.format);
      return bits == 24 ? 32 : (bits > 0 ? bits : kDefaultBits);  // 24-bit desktops keep 32-bit pixels
    }
    case PLANES: return 1;
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case VREFRESH: {
      if (Headless() || !EnsureVideo()) return kDefaultRefresh;
      SDL_DisplayMode m;
      return (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.refresh_rate > 0) ? m.refresh_rate : kDefaultRefresh;
    }
    default: return 0;
  }
}

HGDIOBJ WINAPI GetStockObject(int object) {
  if (object < 0 || object >= kStockObjects) return nullptr;
  return &g_stockObjects[object];
}

}  // extern "C"
