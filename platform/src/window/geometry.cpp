// Where windows lie: frames, client areas, the SDL window kept over the
// client area, and the calls that move, size and measure windows.
#include <algorithm>

#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// Frame widths of a window of the given styles: left, top, right, bottom.
RECT FrameOf(DWORD style, DWORD exStyle) {
  RECT f{0, 0, 0, 0};
  int frame = 0;
  // One frame width applies, and the order decides which: a sizing frame wins over a dialog frame,
  // and that over a plain border.
  if (style & WS_THICKFRAME) {
    frame = kSizeFrame;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = kFixedFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  f.left = f.right = f.top = f.bottom = frame;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a plain nonzero
  // test would give a caption to any bordered window.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += kCaption;
  if (exStyle & WS_EX_CLIENTEDGE) {
    f.left += kEdge;
    f.top += kEdge;
    f.right += kEdge;
    f.bottom += kEdge;
  }
  return f;
}

void ClientSize(const Window* w, int& cw, int& ch) {
  RECT f = FrameOf(w->style, w->exStyle);
  // A window smaller than its frame has an empty client area, never a negative one.
  cw = std::max<LONG>(0, (w->rect.right - w->rect.left) - f.left - f.right);
  ch = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - f.top - f.bottom);
}

POINT ClientOrigin(const Window* w) {
  RECT f = FrameOf(w->style, w->exStyle);
  // A child's rect is relative to its parent's client area, so the parents' origins are added up
  // the chain. With no frames, a child at (10, 20) in a top-level window at (100, 50) starts at
  // (110, 70) on the screen.
  POINT p{w->rect.left + f.left, w->rect.top + f.top};
  if (w->parent) {
    if (const Window* p2 = Find(w->parent)) {
      POINT o = ClientOrigin(p2);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

void SyncSdlGeometry(Window* w) {
  if (!w->sdl) return;
  int cw, ch;
  ClientSize(w, cw, ch);
  POINT o = ClientOrigin(w);
  SDL_SetWindowPosition(w->sdl, o.x, o.y);
  // SDL refuses a window size of zero, so an empty client area still gets a one-pixel SDL window.
  SDL_SetWindowSize(w->sdl, std::max(1, cw), std::max(1, ch));
}

}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // Right and bottom are derived from the old size, so a move without a resize keeps width and
    // height.
    w->rect.right = x + (old.right - old.left);
    w->rect.bottom = y + (old.bottom - old.top);
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    // This comes after the move because it measures from the new left and top. Moving to x 50 with
    // a width of 200 gives a right edge of 250.
    w->rect.right = w->rect.left + std::max(0, cx);
    w->rect.bottom = w->rect.top + std::max(0, cy);
  }
  SyncSdlGeometry(w);
  // The result is compared with the old rect, not the flags, so a call that changes nothing sends
  // neither WM_MOVE nor a size message.
  bool moved = w->rect.left != old.left || w->rect.top != old.top;
  bool sized = (w->rect.right - w->rect.left) != (old.right - old.left) ||
               (w->rect.bottom - w->rect.top) != (old.bottom - old.top);
  if (moved) {
    POINT o = ClientOrigin(w);
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  }
  // The WM_MOVE handler may have destroyed the window, so from here the handle is looked up again
  // and the old pointer is not used.
  if (sized && Find(hwnd)) {
    Find(hwnd)->needsPaint = true;
    SendSize(hwnd);
  }
  // The size handler may destroy it too. The move or resize did take place, so the call still
  // succeeds.
  if (!(w = Find(hwnd))) return TRUE;
  if (flags & SWP_SHOWWINDOW) {
    ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  } else if (flags & SWP_HIDEWINDOW) {
    ShowWindow(hwnd, SW_HIDE);
  } else if (!(flags & SWP_NOACTIVATE) && w->visible && IsTopLevel(w)) {
    Activate(hwnd, WA_ACTIVE);
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == &g_desktop) {
    *rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    return TRUE;
  }
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  // The stored rect is not consulted while minimised; the client area then counts as empty.
  if (w->minimised) {
    *rect = RECT{0, 0, 0, 0};
    return TRUE;
  }
  int cw, ch;
  ClientSize(w, cw, ch);
  *rect = RECT{0, 0, cw, ch};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == &g_desktop) {
    *rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    return TRUE;
  }
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  *rect = w->rect;
  // A child's stored rect is relative to its parent's client area, while callers expect screen
  // coordinates.
  if (w->parent) {
    if (Window* p = Find(w->parent)) {
      POINT o = ClientOrigin(p);
      OffsetRect(rect, o.x, o.y);
    }
  }
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  if ((style & WS_CAPTION) == WS_CAPTION) exStyle |= WS_EX_WINDOWEDGE;
  // The reverse of ClientSize: the frame widths are added around a client rect, so a window of the
  // resulting size has the wanted client area.
  RECT f = FrameOf(style, exStyle);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt) return FALSE;
  // The desktop's client area starts at the screen's origin, so the point needs no change.
  if (hwnd == &g_desktop) return TRUE;
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt) return FALSE;
  if (hwnd == &g_desktop) return TRUE;
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

}  // extern "C"
