// Device contexts and stock objects: painting and what a screen can show.
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// Stock objects only need distinct addresses.
HDC__ g_desktopDc;
HGDIOBJ__ g_stockObjects[8];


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
      if (Headless() || !EnsureVideo()) return 32;
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
      int bits = SDL_BITSPERPIXEL(m.format);
      return bits == 24 ? 32 : (bits > 0 ? bits : 32);
    }
    case PLANES: return 1;
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case VREFRESH: {
      if (Headless() || !EnsureVideo()) return 60;
      SDL_DisplayMode m;
      return (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.refresh_rate > 0) ? m.refresh_rate : 60;
    }
    default: return 0;
  }
}

HGDIOBJ WINAPI GetStockObject(int object) {
  if (object < 0 || object >= 8) return nullptr;
  return &g_stockObjects[object];
}

}  // extern "C"
