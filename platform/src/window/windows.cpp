// Windows: the window table and its record, creating, destroying and showing
// windows, their text and long values, and the default window procedure.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

#include "program/program_internal.h"
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// The desktop window only needs a distinct address.
HWND__ g_desktop;

// The size CW_USEDEFAULT gives a new window.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The first caller's id is kept for good, so the first call must come from the thread that is to
// own the queue.
std::thread::id WindowThread() {
  static const std::thread::id first = std::this_thread::get_id();
  return first;
}

WindowState& Windows() {
  static WindowState* s = [] {
    WindowThread();  // the thread that first uses the window layer owns its queue
    WindowState* n = new WindowState;  // lives for the whole process
    n->cursor = &g_stockCursors[0];  // the arrow, until a window sets another
    return n;
  }();
  return *s;
}

// Null gives an empty string. The cast to unsigned char matters because tolower is undefined for
// negative char values.
std::string Lower(const char* s) {
  std::string out(s ? s : "");
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The handle is only a key and is never dereferenced, so a stale one yields nullptr. The desktop's
// handle is not in the table either.
Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Windows().windows.find(hwnd);
  return it == Windows().windows.end() ? nullptr : it->second.get();
}

// The window of hwnd; nullptr, with ERROR_INVALID_WINDOW_HANDLE as the last
// error, when there is none.
Window* FindOrFail(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool IsTopLevel(const Window* w) { return !(w->style & WS_CHILD); }

// Calls the procedure directly, without the queue. The procedure may destroy the window, so
// callers must look the handle up again before using its record.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  if (!proc) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Returns a copy of the handles, so a caller can send messages while procedures create or destroy
// windows and change the order list.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : Windows().order) {
    Window* w = Find(h);
    if (w && !w->destroying && IsTopLevel(w)) out.push_back(h);
  }
  return out;
}

void SendSize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->minimised) {
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  // The width goes in the low word and the height in the high word: a 640 x 480 client area gives
  // 0x01E00280.
  int cw, ch;
  ClientSize(w, cw, ch);
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
}

void Minimise(HWND hwnd, bool fromSdl) {
  Window* w = Find(hwnd);
  if (!w || w->minimised) return;
  // Set before SDL is asked, so SDL's own minimised event later finds the work done and returns
  // above. With fromSdl, SDL already knows and is not asked.
  w->minimised = true;
  if (w->sdl && !fromSdl) SDL_MinimizeWindow(w->sdl);
  SendSize(hwnd);
  if (Windows().active == hwnd) Deactivate();
  input::FrontChanged();
}

// A window that is not minimised skips the size message and is at most activated. The flag is
// cleared before SDL is called, so SDL's restored event is ignored by Translate.
void Restore(HWND hwnd, bool fromSdl, bool activate) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->minimised) {
    w->minimised = false;
    if (w->sdl && !fromSdl) SDL_RestoreWindow(w->sdl);
    w->needsPaint = true;
    SendSize(hwnd);
  }
  if (activate) Activate(hwnd, WA_ACTIVE);
}

}  // namespace win
}  // namespace kxp

namespace kxp::win {
namespace {

// At the program's end the windows it left are taken off the screen without
// a word to their procedures: the program has already finished.
void CloseLeftWindows() {
  WindowState& s = Windows();
  // Only the SDL windows go; the records stay in the table with a null sdl pointer.
  for (auto& [h, w] : s.windows) {
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
  }
}

// Initialising this constant is what registers the teardown, before main's work begins.
const bool kTeardownRegistered = RegisterTeardown(TeardownPhase::Windows, &CloseLeftWindows);

}  // namespace
}  // namespace kxp::win

using namespace kxp;
using namespace kxp::win;

extern "C" {

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowState& s = Windows();
  const WindowClass* cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent && !Find(parent) && parent != &g_desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The desktop counts as no parent, so a WS_CHILD window given the desktop is refused just below.
  if (parent == &g_desktop) parent = nullptr;
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A default x also replaces y, and a default width also replaces height: CW_USEDEFAULT with
  // height 100 still gives 640 x 480.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  width = std::max(0, width);
  height = std::max(0, height);

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  // The handle is an address inside the heap record, so moving the owning pointer into the table
  // does not change it.
  HWND hwnd = &w->handle;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // Visibility lives in the record's own flag; GetWindowLongPtrA adds the style bit back when
  // asked.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  // WS_CAPTION is made of two bits, so both must be compared; WS_BORDER alone is no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) w->exStyle |= WS_EX_WINDOWEDGE;
  w->title = windowName ? windowName : "";
  w->rect = RECT{x, y, x + width, y + height};
  w->parent = (style & WS_CHILD) ? parent : nullptr;
  w->menu = menu;
  w->instance = instance;
  // The record must be in the table before the first message, because Send finds the procedure
  // there.
  s.windows[hwnd] = std::move(owned);
  s.order.push_back(hwnd);

  // Child windows, classes shown elsewhere and runs without video keep a null sdl pointer, which
  // later code checks before calling SDL.
  if (IsTopLevel(w) && !cls->shownElsewhere && EnsureVideo()) {
    int cw, ch;
    ClientSize(w, cw, ch);
    POINT o = ClientOrigin(w);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // SDL gets the client area, not the outer rectangle, and at least 1 x 1 even when the client
    // area is empty.
    w->sdl = SDL_CreateWindow(w->title.c_str(), o.x, o.y, std::max(1, cw), std::max(1, ch), flags);
    if (!w->sdl) {
      // Without GL the window still works for everything but drawing.
      flags &= ~SDL_WINDOW_OPENGL;
      w->sdl = SDL_CreateWindow(w->title.c_str(), o.x, o.y, std::max(1, cw), std::max(1, ch), flags);
    }
  }

  // Sizes and position are those after defaults were filled in, while both styles are as the
  // caller passed them.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, cls->name.c_str(), exStyle};
  // Zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation. The Find between them skips
  // WM_CREATE if the first handler destroyed the window.
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      (Find(hwnd) && Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  SendSize(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  // The size and show messages also run program code, which may have destroyed the window by now.
  return Find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  WindowState& s = Windows();
  Window* w = Find(hwnd);
  if (!w || w->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Set first, so a nested DestroyWindow from a handler fails instead of recursing. The record
  // stays in the table until WM_NCDESTROY has been delivered.
  w->destroying = true;
  if (w->visible) {
    w->visible = false;
    if (w->sdl) SDL_HideWindow(w->sdl);
  }
  if (s.active == hwnd) PassActivationOn(hwnd);
  if (s.focus && TopLevelOf(s.focus) == hwnd) SetFocusTo(nullptr);
  if (s.capture == hwnd) s.capture = nullptr;
  Send(hwnd, WM_DESTROY, 0, 0);
  // Collected before any is destroyed, since each destruction erases from the order list being
  // walked. Children are gone before the parent's WM_NCDESTROY.
  std::vector<HWND> children;
  for (HWND h : s.order) {
    Window* c = Find(h);
    if (c && c->parent == hwnd) children.push_back(h);
  }
  for (HWND c : children) DestroyWindow(c);
  Send(hwnd, WM_NCDESTROY, 0, 0);

  // Done after the last message, so anything the handlers posted to this window is dropped too.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                s.queue.end());
  auto it = s.windows.find(hwnd);
  if (it != s.windows.end()) {
    if (it->second->sdl) SDL_DestroyWindow(it->second->sdl);
    it->second->sdl = nullptr;
    // Freeing the record could let a new window reuse its address, and an old handle would then
    // name the wrong window.
    s.destroyed.push_back(std::move(it->second));  // handles stay unique for the run
    s.windows.erase(it);
  }
  s.order.erase(std::remove(s.order.begin(), s.order.end(), hwnd), s.order.end());
  if (s.active == hwnd) s.active = nullptr;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) != nullptr || hwnd == &g_desktop; }

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->visible;
}

BOOL WINAPI IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->minimised;
}

// The result tells whether the window was visible before, not whether the call worked: showing a
// hidden window returns FALSE.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  WindowState& s = Windows();
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible;
  if (cmd == SW_HIDE) {
    if (!w->visible) return wasVisible;
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    // The handler may have destroyed the window, so the record is fetched again before it is
    // changed.
    if (!(w = Find(hwnd))) return wasVisible;
    w->visible = false;
    if (w->sdl) SDL_HideWindow(w->sdl);
    if (s.active == hwnd) PassActivationOn(hwnd);
    return wasVisible;
  }
  if (!w->visible) {
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = Find(hwnd))) return wasVisible;
    w->visible = true;
    w->needsPaint = true;
    if (w->sdl) SDL_ShowWindow(w->sdl);
  }
  switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      Minimise(hwnd, false);
      break;
    // Minimise would deactivate an active window; this command ends with the window active, so it
    // does the minimising steps itself.
    case SW_SHOWMINIMIZED:
      if (!w->minimised) {
        w->minimised = true;
        if (w->sdl) SDL_MinimizeWindow(w->sdl);
        SendSize(hwnd);
      }
      Activate(hwnd, WA_ACTIVE);
      break;
    // Becoming visible was handled above; activation and the minimised state are left alone.
    case SW_SHOWNA:
      break;
    case SW_SHOWNOACTIVATE:
      if (w->minimised) Restore(hwnd, false, false);
      break;
    case SW_SHOW:
      Activate(hwnd, WA_ACTIVE);
      break;
    default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT, SW_SHOWMAXIMIZED
      Restore(hwnd, false, true);
      break;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The paint message is sent at once rather than queued, and only when something is marked for
  // painting.
  if (w->visible && !w->minimised && w->needsPaint) Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The rectangle and erase arguments are ignored: the whole window is marked, and a null handle
// marks every window. Nothing is painted here.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!hwnd) {
    for (auto& [h, w] : Windows().windows) w->needsPaint = true;
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->title = text ? text : "";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
  return TRUE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
  Window* w = Find(hwnd);
  if (!text || maxCount <= 0) return 0;
  // Cleared before the window is checked, so an unknown handle leaves an empty string.
  text[0] = 0;
  if (!w) return 0;
  // maxCount includes the terminator: "Hello" with maxCount 4 copies "Hel" and returns 3.
  int n = std::min<int>(static_cast<int>(w->title.size()), maxCount - 1);
  std::memcpy(text, w->title.data(), n);
  text[n] = 0;
  return n;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE: return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimised ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  // For an unknown index this call also sets the last error, and the switch then returns 0. A 0
  // may equally be the true old value.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    // Changing these two bits neither shows nor minimises the window; ShowWindow does that.
    case GWL_STYLE: w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
  }
  return old;
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

HWND WINAPI GetDesktopWindow(void) { return &g_desktop; }

HWND WINAPI GetParent(HWND hwnd) {
  Window* w = FindOrFail(hwnd);
  return w ? w->parent : nullptr;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // CreateWindowExA treats zero here as a refusal and destroys the new window.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      // The low word is the hit-test code. Only the client area takes the class cursor; elsewhere
      // FALSE says no cursor was set.
      if (LOWORD(lParam) == HTCLIENT) {
        Window* w = Find(hwnd);
        SetCursor(w && w->cls ? w->cls->wc.hCursor : nullptr);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system, so 0xF063 must still match SC_CLOSE,
      // 0xF060.
      switch (wParam & 0xFFF0) {
        // A close from SDL arrives here, becomes WM_CLOSE and then DestroyWindow, so a program's
        // procedure can stop it at either message.
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: Minimise(hwnd, false); break;
        case SC_RESTORE: Restore(hwnd, false, true); break;
        default: break;
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    default:
      return 0;
  }
}

// Calls the given procedure without a table lookup, so a replacement procedure can pass messages
// to the one SetWindowLongPtrA returned.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(hwnd, msg, wParam, lParam);
}

}  // extern "C"
