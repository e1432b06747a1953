// The cursor, the pointer's position, its clip rectangle and mouse capture.
#include <algorithm>

#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// Stock cursors only need distinct addresses.
HICON__ g_stockCursors[8];

void ClampToClip(POINT& p) {
  WindowState& s = Windows();
  if (!s.clipped) return;
  // The clip's right and bottom are exclusive, so the furthest pixel is one less: a clip from 0 to
  // 640 holds x at 639. The inner max keeps the upper bound from falling below the lower one,
  // which std::clamp requires; an empty clip pins the point to its left and top edges.
  p.x = std::clamp<LONG>(p.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
  p.y = std::clamp<LONG>(p.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
}

void UpdateSdlCursor() {
  WindowState& s = Windows();
  if (!s.videoUp) return;
  // Both conditions must hold: a null cursor stays hidden however high the count is.
  SDL_ShowCursor(s.cursorCount >= 0 && s.cursor ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;  // the programs bring no cursor resources
  const LPCSTR stock[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_HAND};
  // Names are compared as pointers, since a stock name is a small integer cast to a string pointer
  // and has no text to read.
  for (size_t i = 0; i < sizeof(stock) / sizeof(stock[0]); ++i)
    if (name == stock[i]) return &g_stockCursors[i];
  return nullptr;
}

int WINAPI ShowCursor(BOOL show) {
  WindowState& s = Windows();
  // A count, not a flag: after two hides, two shows are needed before the cursor returns.
  s.cursorCount += show ? 1 : -1;
  UpdateSdlCursor();
  return s.cursorCount;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  WindowState& s = Windows();
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  UpdateSdlCursor();
  return old;
}

HCURSOR WINAPI GetCursor(void) { return Windows().cursor; }

BOOL WINAPI SetCursorPos(int x, int y) {
  POINT p{x, y};
  ClampToClip(p);
  Windows().pointer = p;
  if (Windows().videoUp && !Headless()) SDL_WarpMouseGlobal(p.x, p.y);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = Windows().pointer;
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  WindowState& s = Windows();
  if (!rect) {
    s.clipped = false;
    return TRUE;
  }
  s.clip = *rect;
  s.clipped = true;
  // A pointer already outside the new clip is pulled in at once, so GetCursorPos reports a point
  // within it straight away.
  ClampToClip(s.pointer);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  *rect = Windows().clipped ? Windows().clip : RECT{0, 0, ScreenWidth(), ScreenHeight()};
  return TRUE;
}

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = Windows().capture;
  // An unknown handle is stored as null, which also makes the next line turn SDL's capture off.
  Windows().capture = Find(hwnd) ? hwnd : nullptr;
  if (Windows().videoUp) SDL_CaptureMouse(Windows().capture ? SDL_TRUE : SDL_FALSE);
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  Windows().capture = nullptr;
  if (Windows().videoUp) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

}  // extern "C"
