// Activation and focus: which window is active, whether the program is in
// front, and which window receives the keys, with the messages Windows sends.
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

void SetFocusTo(HWND hwnd) {
  WindowState& s = Windows();
  if (s.focus == hwnd) return;
  HWND old = s.focus;
  s.focus = hwnd;
  if (old && Find(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && Find(hwnd) && s.focus == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent && Find(w->parent)) {
    hwnd = w->parent;
    w = Find(hwnd);
  }
  return w ? hwnd : nullptr;
}

// Makes a top-level window the active one, sending what Windows sends:
// WM_ACTIVATE (inactive) to the window losing activation, WM_ACTIVATEAPP to
// every window when the program comes to the front, WM_ACTIVATE to the new
// one (the high word of wParam is its minimised flag), then the focus.
void Activate(HWND hwnd, int how) {
  WindowState& s = Windows();
  hwnd = TopLevelOf(hwnd);
  Window* w = Find(hwnd);
  if (!w || w->destroying) return;
  if (s.active == hwnd && s.appActive) return;
  HWND old = s.active;
  if (old && old != hwnd) {
    if (Window* o = Find(old)) {
      s.active = nullptr;
      Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, o->minimised ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
  }
  if (!s.appActive) {
    s.appActive = true;
    for (HWND t : TopLevelWindows()) Send(t, WM_ACTIVATEAPP, TRUE, 0);
  }
  w = Find(hwnd);
  if (!w) return;
  s.active = hwnd;
  Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, w->minimised ? 1 : 0), reinterpret_cast<LPARAM>(old));
  if (s.active == hwnd && TopLevelOf(s.focus) != hwnd) SetFocusTo(hwnd);
  input::FrontChanged();
}

// The program loses the front: the active window is told it is inactive,
// then every window that the program is no longer active.
void Deactivate() {
  WindowState& s = Windows();
  if (!s.active && !s.appActive) return;
  HWND old = s.active;
  s.active = nullptr;
  if (Window* o = Find(old)) Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, o->minimised ? 1 : 0), 0);
  if (s.appActive) {
    s.appActive = false;
    for (HWND t : TopLevelWindows()) Send(t, WM_ACTIVATEAPP, FALSE, 0);
  }
  SetFocusTo(nullptr);
  input::FrontChanged();
}

// Activation leaves a window that is hidden, minimised or destroyed: it goes
// to another visible window of ours, or the program loses the front.
void PassActivationOn(HWND leaving) {
  for (HWND t : TopLevelWindows()) {
    Window* w = Find(t);
    if (t != leaving && w->visible && !w->minimised) {
      Activate(t, WA_ACTIVE);
      return;
    }
  }
  Deactivate();
}

}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

HWND WINAPI GetActiveWindow(void) { return Windows().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = Windows().active;
  if (!Find(hwnd)) return nullptr;
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND WINAPI GetForegroundWindow(void) { return Windows().appActive ? Windows().active : nullptr; }

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->sdl && w->visible && !Headless()) SDL_RaiseWindow(w->sdl);
  Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (w->sdl && w->visible && !Headless()) SDL_RaiseWindow(w->sdl);
  if (IsTopLevel(w)) Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

HWND WINAPI SetFocus(HWND hwnd) {
  WindowState& s = Windows();
  HWND old = s.focus;
  if (!hwnd) {
    SetFocusTo(nullptr);
    return old;
  }
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND top = TopLevelOf(hwnd);
  if (s.active != top || !s.appActive) Activate(top, WA_ACTIVE);
  SetFocusTo(hwnd);
  return old;
}

HWND WINAPI GetFocus(void) { return Windows().focus; }

}  // extern "C"
