// Windows over SDL: each top-level window's client area is an SDL window; the
// frame, activation, focus and the message queue are the layer's own, so that
// they behave the same with or without a screen.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "input/input_internal.h"
#include "kxp/input_test.h"
#include "kxp/keys.h"
#include "kxp/program.h"
#include "kxp/window.h"
#include "windows.h"

namespace kxp {
namespace {

// The frame the layer draws around a captioned window, in pixels.
constexpr int kFixedFrame = 3;   // dialog frame of a non-sizable window
constexpr int kSizeFrame = 4;    // frame of a sizable window
constexpr int kBorder = 1;       // thin border
constexpr int kEdge = 2;         // sunken client edge
constexpr int kCaption = 19;     // caption bar
constexpr int kHeadlessWidth = 1024;
constexpr int kHeadlessHeight = 768;
// How long an empty queue is waited on while none of our windows is active,
// so a paused program does not spin a core.
constexpr Uint32 kIdleWaitMs = 5;
constexpr char kDialogClassName[] = "#32770";
constexpr int kEventBatch = 32;  // SDL events taken from its queue at once
constexpr Uint32 kAskAgainMs = 1;  // device reads ask SDL's system at most this often
// How long SDL's reports of a window's size are ignored after a full-screen
// mode ended: the window system may still deliver the mode's size.
constexpr Uint32 kLateSizeMs = 500;

struct WindowClass {
  std::string name;
  WNDCLASSA wc;
  ATOM atom;
  bool shownElsewhere = false;  // another toolkit shows its windows: no SDL window
};

struct Window {
  HWND__ handle{};  // its address is the HWND
  HDC__ dc{};
  const WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string title;
  RECT rect{};  // outer rectangle, screen coordinates
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  SDL_Window* sdl = nullptr;
  bool visible = false;
  bool minimised = false;
  bool needsPaint = false;
  bool destroying = false;
};

struct State {
  std::map<std::string, std::unique_ptr<WindowClass>> classes;  // lower-case names
  ATOM nextAtom = 0xC000;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order, for messages sent to every window
  std::vector<std::unique_ptr<Window>> destroyed;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool appActive = false;
  POINT pointer{};
  bool clipped = false;
  RECT clip{};
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  int screenWidth = 0;
  int screenHeight = 0;
  int desktopDepth = 0;
  bool videoTried = false;
  bool videoUp = false;
  BYTE keys[256] = {};
  std::vector<MessageBoxRecord> boxes;
  MessageBoxProvider boxProvider = nullptr;
  // The mode of a living full-screen device, reported as the screen.
  HWND fullScreen = nullptr;
  int fullWidth = 0, fullHeight = 0, fullBits = 0;
  RECT windowedRect{};             // the full-screen window's rectangle before
  HWND windowedRectOwner = nullptr;
  Uint32 sizesIgnoredUntil = 0;    // SDL's late size reports of it, after the end
  Uint32 askedAt = 0;              // when SDL_PumpEvents last ran
  int pumpRounds = 0;              // times PeekMessage found nothing
  HWND activateAfter = nullptr;    // a test's activation, due after
  int activateRounds = 0;          // this many more empty rounds
};

// Stock objects only need distinct addresses.
HWND__ g_desktop;
HDC__ g_desktopDc;
HGDIOBJ__ g_stockObjects[8];
HICON__ g_stockCursors[8];

std::thread::id WindowThread() {
  static const std::thread::id first = std::this_thread::get_id();
  return first;
}

State& S() {
  static State* s = [] {
    WindowThread();  // the thread that first uses the window layer owns its queue
    State* n = new State;  // lives for the whole process
    n->cursor = &g_stockCursors[0];  // the arrow, until a window sets another
    return n;
  }();
  return *s;
}

std::string Lower(const char* s) {
  std::string out(s ? s : "");
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool HeadlessDriverName(const char* d) {
  return d && (std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0);
}

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : it->second.get();
}

// The window of hwnd; nullptr, with ERROR_INVALID_WINDOW_HANDLE as the last
// error, when there is none.
Window* FindOrFail(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool IsTopLevel(const Window* w) { return !(w->style & WS_CHILD); }

// Frame widths of a window of the given styles: left, top, right, bottom.
RECT FrameOf(DWORD style, DWORD exStyle) {
  RECT f{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizeFrame;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = kFixedFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  f.left = f.right = f.top = f.bottom = frame;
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
  cw = std::max<LONG>(0, (w->rect.right - w->rect.left) - f.left - f.right);
  ch = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - f.top - f.bottom);
}

POINT ClientOrigin(const Window* w) {
  RECT f = FrameOf(w->style, w->exStyle);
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

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  if (!proc) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Messages posted from threads other than the window thread, waiting for it.
struct PostedInbox {
  std::mutex lock;
  std::deque<MSG> messages;
};

PostedInbox& Inbox() {
  static PostedInbox* inbox = new PostedInbox;
  return *inbox;
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Moves what other threads posted into the queue; messages for windows
// that are gone are dropped.
void TakeInPosted() {
  std::deque<MSG> taken;
  {
    std::lock_guard<std::mutex> g(Inbox().lock);
    taken.swap(Inbox().messages);
  }
  for (const MSG& m : taken) {
    if (!m.hwnd || Find(m.hwnd)) Post(m.hwnd, m.message, m.wParam, m.lParam);
  }
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = S().pointer;
  S().queue.push_back(m);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : S().order) {
    Window* w = Find(h);
    if (w && !w->destroying && IsTopLevel(w)) out.push_back(h);
  }
  return out;
}

void SyncSdlGeometry(Window* w) {
  if (!w->sdl) return;
  int cw, ch;
  ClientSize(w, cw, ch);
  POINT o = ClientOrigin(w);
  SDL_SetWindowPosition(w->sdl, o.x, o.y);
  SDL_SetWindowSize(w->sdl, std::max(1, cw), std::max(1, ch));
}

void SetFocusTo(HWND hwnd) {
  State& s = S();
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
  State& s = S();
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
  State& s = S();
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

void SendSize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->minimised) {
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  int cw, ch;
  ClientSize(w, cw, ch);
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
}

void Minimise(HWND hwnd, bool fromSdl) {
  Window* w = Find(hwnd);
  if (!w || w->minimised) return;
  w->minimised = true;
  if (w->sdl && !fromSdl) SDL_MinimizeWindow(w->sdl);
  SendSize(hwnd);
  if (S().active == hwnd) Deactivate();
  input::FrontChanged();
}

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

WORD MouseKeys() {
  const BYTE* k = S().keys;
  WORD m = 0;
  if (k[VK_LBUTTON] & 0x80) m |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) m |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) m |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) m |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) m |= MK_CONTROL;
  return m;
}

void ClampToClip(POINT& p) {
  State& s = S();
  if (!s.clipped) return;
  p.x = std::clamp<LONG>(p.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
  p.y = std::clamp<LONG>(p.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
}

// The pointer is over a window at client position (x, y): queue the mouse
// message (the window is asked for its cursor when the message is taken).
void MouseMessage(HWND hwnd, UINT msg, int x, int y, WPARAM extra) {
  Window* w = Find(hwnd);
  if (!w) return;
  POINT o = ClientOrigin(w);
  POINT screen{o.x + x, o.y + y};
  ClampToClip(screen);
  S().pointer = screen;
  Post(hwnd, msg, MouseKeys() | extra, MAKELPARAM(screen.x - o.x, screen.y - o.y));
}

void KeyMessage(const SDL_KeyboardEvent& e) {
  State& s = S();
  int vk = VirtualKeyOfScancode(e.keysym.scancode);
  int scan = ScanCodeOfScancode(e.keysym.scancode);
  if (vk == 0) return;
  bool down = e.type == SDL_KEYDOWN;
  bool wasDown = s.keys[vk] & 0x80;
  BYTE st = down ? 0x80 : 0;
  s.keys[vk] = st | (s.keys[vk] & 0x01);
  if (down && !wasDown) s.keys[vk] ^= 0x01;  // toggle state
  int side = 0;
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT: side = VK_LSHIFT; break;
    case SDL_SCANCODE_RSHIFT: side = VK_RSHIFT; break;
    case SDL_SCANCODE_LCTRL: side = VK_LCONTROL; break;
    case SDL_SCANCODE_RCTRL: side = VK_RCONTROL; break;
    case SDL_SCANCODE_LALT: side = VK_LMENU; break;
    case SDL_SCANCODE_RALT: side = VK_RMENU; break;
    default: break;
  }
  if (side) s.keys[side] = st;
  HWND target = s.focus ? s.focus : s.active;
  if (!target) target = WindowOfSdl(e.windowID);
  if (!Find(target)) return;
  bool alt = (s.keys[VK_MENU] & 0x80) != 0;
  LPARAM lp = 1 | ((scan & 0xFF) << 16);
  if (scan & 0x100) lp |= 1 << 24;
  if (alt) lp |= 1 << 29;
  if (!down) lp |= (1 << 30) | (1u << 31);
  else if (wasDown) lp |= 1 << 30;
  UINT msg;
  if (alt || vk == VK_F1 + 9) {
    msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  } else {
    msg = down ? WM_KEYDOWN : WM_KEYUP;
  }
  Post(target, msg, vk, lp);
}

// While a full-screen device holds a window, its rectangle is the mode's,
// whatever size or place SDL gives it; and for a moment after, SDL's late
// reports of the full-screen size must not undo the restored rectangle.
bool SdlGeometryIgnored(HWND hwnd, Uint8 event) {
  State& s = S();
  if (event != SDL_WINDOWEVENT_SIZE_CHANGED && event != SDL_WINDOWEVENT_MOVED) return false;
  if (s.fullScreen == hwnd) return true;
  return s.sizesIgnoredUntil && hwnd == s.windowedRectOwner && !SDL_TICKS_PASSED(SDL_GetTicks(), s.sizesIgnoredUntil);
}

void Translate(const SDL_Event& e) {
  State& s = S();
  input::Feed(e);
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      HWND hwnd = WindowOfSdl(e.window.windowID);
      Window* w = Find(hwnd);
      if (!w) return;
      if (SdlGeometryIgnored(hwnd, e.window.event)) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          w->needsPaint = true;
          break;
        case SDL_WINDOWEVENT_MOVED: {
          POINT o = ClientOrigin(w);
          int dx = e.window.data1 - o.x, dy = e.window.data2 - o.y;
          if (dx || dy) {
            OffsetRect(&w->rect, dx, dy);
            POINT n = ClientOrigin(w);
            Send(hwnd, WM_MOVE, 0, MAKELPARAM(n.x, n.y));
          }
          break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int cw, ch;
          ClientSize(w, cw, ch);
          if (!w->minimised && (cw != e.window.data1 || ch != e.window.data2)) {
            w->rect.right += e.window.data1 - cw;
            w->rect.bottom += e.window.data2 - ch;
            w->needsPaint = true;
            SendSize(hwnd);
          }
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
          Minimise(hwnd, true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (w->minimised) Restore(hwnd, true, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!Headless()) Activate(hwnd, WA_CLICKACTIVE);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!Headless() && s.active == hwnd) Deactivate();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      HWND hwnd = s.capture ? s.capture : WindowOfSdl(e.motion.windowID);
      if (hwnd == s.capture && s.capture) {
        // Captured: positions are relative to the window the event came from.
        Window* src = Find(WindowOfSdl(e.motion.windowID));
        Window* dst = Find(hwnd);
        if (src && dst) {
          POINT a = ClientOrigin(src), b = ClientOrigin(dst);
          MouseMessage(hwnd, WM_MOUSEMOVE, e.motion.x + a.x - b.x, e.motion.y + a.y - b.y, 0);
        }
      } else {
        MouseMessage(hwnd, WM_MOUSEMOVE, e.motion.x, e.motion.y, 0);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT msg;
      int vk;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; vk = VK_LBUTTON; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; vk = VK_RBUTTON; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; vk = VK_MBUTTON; break;
        default: return;
      }
      s.keys[vk] = down ? 0x80 : 0;
      HWND hwnd = s.capture ? s.capture : WindowOfSdl(e.button.windowID);
      MouseMessage(hwnd, msg, e.button.x, e.button.y, 0);
      break;
    }
    case SDL_MOUSEWHEEL: {
      HWND hwnd = s.focus ? s.focus : WindowOfSdl(e.wheel.windowID);
      if (!Find(hwnd)) return;
      int delta = e.wheel.y * WHEEL_DELTA;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      Post(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), delta), MAKELPARAM(s.pointer.x, s.pointer.y));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      KeyMessage(e.key);
      break;
    default:
      break;
  }
}

// Asks the window system once for what happened (unless askSystem is false),
// then translates every event waiting in SDL's queue (polling per event would
// ask the system again each time).
void PumpSdl(bool askSystem = true) {
  State& s = S();
  if (!s.videoUp) return;
  if (askSystem) {
    SDL_PumpEvents();
    s.askedAt = SDL_GetTicks();
  }
  SDL_Event batch[kEventBatch];
  int n;
  while ((n = SDL_PeepEvents(batch, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    for (int i = 0; i < n; ++i) Translate(batch[i]);
}

// Whether a dialog box (the system's dialog class) exists: its modal loop
// keeps its own pace, so the pump never waits then.
bool DialogBoxOpen() {
  for (auto& [h, w] : S().windows)
    if (w->cls && w->cls->name == kDialogClassName && !w->destroying) return true;
  return false;
}

// PeekMessage found nothing: a pump round ends. A test's activation may be
// due; a main loop (no filter, removing) of a program in the background
// waits a little for the next event, unless a dialog box is open.
void EmptyRound(HWND hwnd, UINT lo, UINT hi, UINT remove) {
  State& s = S();
  ++s.pumpRounds;
  if (s.activateAfter && --s.activateRounds <= 0) {
    HWND h = s.activateAfter;
    s.activateAfter = nullptr;
    ActivateWindow(h);
    return;
  }
  if (!s.appActive && s.videoUp && !hwnd && lo == 0 && hi == 0 && (remove & PM_REMOVE) && !UnderTest() &&
      !TopLevelWindows().empty() && !DialogBoxOpen())
    SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd) {
    // Messages of a child count for its parent's filter too.
    HWND h = m.hwnd;
    bool inside = false;
    while (Window* w = Find(h)) {
      if (h == hwnd) {
        inside = true;
        break;
      }
      h = w->parent;
    }
    if (!inside) return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

const WindowClass* FindClass(LPCSTR name) {
  State& s = S();
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [k, c] : s.classes)
      if (c->atom == atom) return c.get();
    return nullptr;
  }
  auto it = s.classes.find(Lower(name));
  return it == s.classes.end() ? nullptr : it->second.get();
}

int ButtonsOf(UINT type, int* ids) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids[0] = IDOK; ids[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE: ids[0] = IDABORT; ids[1] = IDRETRY; ids[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: ids[0] = IDYES; ids[1] = IDNO; ids[2] = IDCANCEL; return 3;
    case MB_YESNO: ids[0] = IDYES; ids[1] = IDNO; return 2;
    case MB_RETRYCANCEL: ids[0] = IDRETRY; ids[1] = IDCANCEL; return 2;
    default: ids[0] = IDOK; return 1;
  }
}

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

// A real message box needs a screen and nobody waiting on the program.
bool CanShowRealBox() {
  if (UnderTest()) return false;
  if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
  if (HeadlessDriverName(std::getenv("SDL_VIDEODRIVER"))) return false;
  return true;
}

// The desktop's mode, where there is a real screen to ask and it answers.
bool RealDesktopMode(SDL_DisplayMode* m) {
  if (Headless() || !EnsureVideo()) return false;
  return SDL_GetDesktopDisplayMode(0, m) == 0 && m->w > 0 && m->h > 0;
}

int ScreenWidth() {
  State& s = S();
  if (s.fullScreen) return s.fullWidth;
  if (s.screenWidth > 0) return s.screenWidth;
  SDL_DisplayMode m;
  return RealDesktopMode(&m) ? m.w : kHeadlessWidth;
}

int ScreenHeight() {
  State& s = S();
  if (s.fullScreen) return s.fullHeight;
  if (s.screenHeight > 0) return s.screenHeight;
  SDL_DisplayMode m;
  return RealDesktopMode(&m) ? m.h : kHeadlessHeight;
}

// The screen's mode changed: the window hears of it, then of its own size.
void SendDisplayChange(HWND hwnd) {
  HDC dc = GetDC(nullptr);
  Send(hwnd, WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDeviceCaps(dc, BITSPIXEL)),
       MAKELPARAM(ScreenWidth(), ScreenHeight()));
  SendSize(hwnd);
}

void UpdateSdlCursor() {
  State& s = S();
  if (!s.videoUp) return;
  SDL_ShowCursor(s.cursorCount >= 0 && s.cursor ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

bool EnsureVideo() {
  State& s = S();
  if (s.videoTried) return s.videoUp;
  s.videoTried = true;
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!EnvSet("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Ctrl+C ends the program as usual instead of becoming a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Offscreen windows never have focus; joysticks must report anyway.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kxp: video unavailable: %s\n", SDL_GetError());
    return false;
  }
  s.videoUp = true;
  // Keep the GL library loaded for the whole run: unloading it with the last
  // window would leave the driver's allocations without a name at exit.
  SDL_GL_LoadLibrary(nullptr);
  // Windows are made before any device, and on X11 the window's pixel format
  // is fixed when it is made: ask for what a Direct3D device may want later
  // (a 32-bit colour buffer with a 24-bit depth and an 8-bit stencil buffer).
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  UpdateSdlCursor();
  return true;
}

bool Headless() {
  State& s = S();
  if (s.videoUp) return HeadlessDriverName(SDL_GetCurrentVideoDriver());
  const char* d = std::getenv("SDL_VIDEODRIVER");
  if (d && *d) return HeadlessDriverName(d);
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

SDL_Window* SdlWindowOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->sdl : nullptr;
}

HWND WindowOfSdl(unsigned id) {
  if (!S().videoUp) return nullptr;
  SDL_Window* sw = SDL_GetWindowFromID(id);
  if (!sw) return nullptr;
  for (auto& [h, w] : S().windows)
    if (w->sdl == sw) return h;
  return nullptr;
}

void PumpEvents() {
  // A frame's device reads, and the message pump just before them, share
  // what the system said; what is already in SDL's queue is always taken.
  PumpSdl(SDL_TICKS_PASSED(SDL_GetTicks(), S().askedAt + kAskAgainMs));
}

void BeginFullScreen(HWND hwnd, int width, int height, int bits) {
  State& s = S();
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
  State& s = S();
  if (!hwnd || s.fullScreen != hwnd) return;
  // What SDL still says about the full-screen window belongs to the mode.
  PumpSdl();
  s.fullScreen = nullptr;
  Window* w = Find(hwnd);
  if (!w) return;
  w->rect = s.windowedRect;
  SyncSdlGeometry(w);
  s.windowedRectOwner = hwnd;
  s.sizesIgnoredUntil = SDL_GetTicks() + kLateSizeMs;
  w->needsPaint = true;
  SendDisplayChange(hwnd);
}

void SetScreenSize(int width, int height) {
  S().screenWidth = width;
  S().screenHeight = height;
}

void SetDesktopDepth(int bits) { S().desktopDepth = bits; }

void DeactivateApp() { Deactivate(); }

void ActivateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->minimised) {
    Restore(hwnd, false, true);
  } else {
    Activate(hwnd, WA_CLICKACTIVE);
  }
}

void MinimiseWindow(HWND hwnd) { Minimise(hwnd, false); }

void RestoreWindow(HWND hwnd) { Restore(hwnd, false, true); }

void MovePointer(int x, int y) {
  POINT p{x, y};
  ClampToClip(p);
  S().pointer = p;
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }

void SetMessageBoxProvider(MessageBoxProvider provider) { S().boxProvider = provider; }

void SetClassShownElsewhere(const char* className) {
  auto it = S().classes.find(Lower(className));
  if (it != S().classes.end()) it->second->shownElsewhere = true;
}

void ClearMessageBoxes() { S().boxes.clear(); }

namespace inputtest {

void ActivateAfterRounds(HWND window, int rounds) {
  S().activateAfter = window;
  S().activateRounds = rounds;
  S().pumpRounds = 0;
}

int PumpRounds() { return S().pumpRounds; }

}  // namespace inputtest
}  // namespace kxp

using namespace kxp;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  State& s = S();
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = Lower(wc->lpszClassName);
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;  // the caller's string may not outlive the class
  c->wc.lpszMenuName = nullptr;
  c->atom = s.nextAtom++;
  ATOM atom = c->atom;
  s.classes[key] = std::move(c);
  return atom;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSA a{wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
              wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  return RegisterClassA(&a);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  State& s = S();
  const WindowClass* c = FindClass(className);
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  for (auto& [h, w] : s.windows)
    if (w->cls == c) return FALSE;  // still in use
  s.classes.erase(Lower(c->name.c_str()));
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  State& s = S();
  const WindowClass* cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent && !Find(parent) && parent != &g_desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (parent == &g_desktop) parent = nullptr;
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  width = std::max(0, width);
  height = std::max(0, height);

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  HWND hwnd = &w->handle;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  if ((style & WS_CAPTION) == WS_CAPTION) w->exStyle |= WS_EX_WINDOWEDGE;
  w->title = windowName ? windowName : "";
  w->rect = RECT{x, y, x + width, y + height};
  w->parent = (style & WS_CHILD) ? parent : nullptr;
  w->menu = menu;
  w->instance = instance;
  s.windows[hwnd] = std::move(owned);
  s.order.push_back(hwnd);

  if (IsTopLevel(w) && !cls->shownElsewhere && EnsureVideo()) {
    int cw, ch;
    ClientSize(w, cw, ch);
    POINT o = ClientOrigin(w);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    w->sdl = SDL_CreateWindow(w->title.c_str(), o.x, o.y, std::max(1, cw), std::max(1, ch), flags);
    if (!w->sdl) {
      // Without GL the window still works for everything but drawing.
      flags &= ~SDL_WINDOW_OPENGL;
      w->sdl = SDL_CreateWindow(w->title.c_str(), o.x, o.y, std::max(1, cw), std::max(1, ch), flags);
    }
  }

  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, cls->name.c_str(), exStyle};
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      (Find(hwnd) && Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  SendSize(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  State& s = S();
  Window* w = Find(hwnd);
  if (!w || w->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->destroying = true;
  if (w->visible) {
    w->visible = false;
    if (w->sdl) SDL_HideWindow(w->sdl);
  }
  if (s.active == hwnd) PassActivationOn(hwnd);
  if (s.focus && TopLevelOf(s.focus) == hwnd) SetFocusTo(nullptr);
  if (s.capture == hwnd) s.capture = nullptr;
  Send(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  for (HWND h : s.order) {
    Window* c = Find(h);
    if (c && c->parent == hwnd) children.push_back(h);
  }
  for (HWND c : children) DestroyWindow(c);
  Send(hwnd, WM_NCDESTROY, 0, 0);

  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                s.queue.end());
  auto it = s.windows.find(hwnd);
  if (it != s.windows.end()) {
    if (it->second->sdl) SDL_DestroyWindow(it->second->sdl);
    it->second->sdl = nullptr;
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

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  State& s = S();
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible;
  if (cmd == SW_HIDE) {
    if (!w->visible) return wasVisible;
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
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
    case SW_SHOWMINIMIZED:
      if (!w->minimised) {
        w->minimised = true;
        if (w->sdl) SDL_MinimizeWindow(w->sdl);
        SendSize(hwnd);
      }
      Activate(hwnd, WA_ACTIVE);
      break;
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
  if (w->visible && !w->minimised && w->needsPaint) Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!hwnd) {
    for (auto& [h, w] : S().windows) w->needsPaint = true;
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    w->rect.right = x + (old.right - old.left);
    w->rect.bottom = y + (old.bottom - old.top);
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + std::max(0, cx);
    w->rect.bottom = w->rect.top + std::max(0, cy);
  }
  SyncSdlGeometry(w);
  bool moved = w->rect.left != old.left || w->rect.top != old.top;
  bool sized = (w->rect.right - w->rect.left) != (old.right - old.left) ||
               (w->rect.bottom - w->rect.top) != (old.bottom - old.top);
  if (moved) {
    POINT o = ClientOrigin(w);
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  }
  if (sized && Find(hwnd)) {
    Find(hwnd)->needsPaint = true;
    SendSize(hwnd);
  }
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
  text[0] = 0;
  if (!w) return 0;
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
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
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

HWND WINAPI GetActiveWindow(void) { return S().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = S().active;
  if (!Find(hwnd)) return nullptr;
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND WINAPI GetForegroundWindow(void) { return S().appActive ? S().active : nullptr; }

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
  State& s = S();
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

HWND WINAPI GetFocus(void) { return S().focus; }

HWND WINAPI GetParent(HWND hwnd) {
  Window* w = FindOrFail(hwnd);
  return w ? w->parent : nullptr;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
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
      if (LOWORD(lParam) == HTCLIENT) {
        Window* w = Find(hwnd);
        SetCursor(w && w->cls ? w->cls->wc.hCursor : nullptr);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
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

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(hwnd, msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (std::this_thread::get_id() != WindowThread()) {
    // Another thread (a media player's notice): the window thread takes it
    // in at its next look at the queue, where its window is checked.
    std::lock_guard<std::mutex> g(Inbox().lock);
    Inbox().messages.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return TRUE;
  }
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Post(hwnd, msg, wParam, lParam);
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  State& s = S();
  if (!msg) return FALSE;
  TakeInPosted();
  // Messages already queued come before anything SDL has now, so SDL is
  // only asked when none of them matches.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) PumpSdl();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
      if (Matches(*it, hwnd, lo, hi)) {
        *msg = *it;
        if (remove & PM_REMOVE) {
          s.queue.erase(it);
          if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_MBUTTONDBLCLK && Find(msg->hwnd))
            Send(msg->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg->hwnd), MAKELPARAM(HTCLIENT, msg->message));
        }
        return TRUE;
      }
    }
  }
  if (s.quitPosted && (!hwnd || hwnd == reinterpret_cast<HWND>(-1)) &&
      ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(s.quitCode);
    msg->time = GetTickCount();
    msg->pt = s.pointer;
    if (remove & PM_REMOVE) s.quitPosted = false;
    return TRUE;
  }
  if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    for (HWND h : s.order) {
      Window* w = Find(h);
      if (w && w->needsPaint && w->visible && !w->minimised && (!hwnd || TopLevelOf(h) == hwnd || h == hwnd)) {
        *msg = MSG{};
        msg->hwnd = h;
        msg->message = WM_PAINT;
        msg->time = GetTickCount();
        msg->pt = s.pointer;
        return TRUE;  // stays until the window is painted
      }
    }
  }
  EmptyRound(hwnd, lo, hi, remove);
  return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    if (PeekMessageA(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message != WM_QUIT;
    if (S().videoUp) {
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (S().videoUp) {
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const BYTE* k = S().keys;
  bool shift = k[VK_SHIFT] & 0x80;
  bool caps = k[VK_CAPITAL] & 0x01;
  int vk = static_cast<int>(msg->wParam);
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    ch = (shift != caps) ? vk : vk - 'A' + 'a';
  } else if (vk >= '0' && vk <= '9' && !shift) {
    ch = vk;
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
    ch = vk;
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
    ch = '0' + vk - VK_NUMPAD0;
  }
  if (ch) Post(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg || !Find(msg->hwnd)) return 0;
  LRESULT r = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window procedure that ignores WM_PAINT would otherwise get it forever.
  if (msg->message == WM_PAINT)
    if (Window* w = Find(msg->hwnd)) w->needsPaint = false;
  return r;
}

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
  State& s = S();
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
    case SM_CYCURSOR: return 32;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;  // the programs bring no cursor resources
  WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  switch (id) {
    case 32512: return &g_stockCursors[0];
    case 32513: return &g_stockCursors[1];
    case 32514: return &g_stockCursors[2];
    case 32515: return &g_stockCursors[3];
    case 32649: return &g_stockCursors[4];
    default: return nullptr;
  }
}

int WINAPI ShowCursor(BOOL show) {
  State& s = S();
  s.cursorCount += show ? 1 : -1;
  UpdateSdlCursor();
  return s.cursorCount;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  State& s = S();
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  UpdateSdlCursor();
  return old;
}

HCURSOR WINAPI GetCursor(void) { return S().cursor; }

BOOL WINAPI SetCursorPos(int x, int y) {
  POINT p{x, y};
  ClampToClip(p);
  S().pointer = p;
  if (S().videoUp && !Headless()) SDL_WarpMouseGlobal(p.x, p.y);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = S().pointer;
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  State& s = S();
  if (!rect) {
    s.clipped = false;
    return TRUE;
  }
  s.clip = *rect;
  s.clipped = true;
  ClampToClip(s.pointer);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  *rect = S().clipped ? S().clip : RECT{0, 0, ScreenWidth(), ScreenHeight()};
  return TRUE;
}

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = S().capture;
  S().capture = Find(hwnd) ? hwnd : nullptr;
  if (S().videoUp) SDL_CaptureMouse(S().capture ? SDL_TRUE : SDL_FALSE);
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  S().capture = nullptr;
  if (S().videoUp) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = S().keys[vk];
  return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return (S().keys[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

int WINAPI MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type) {
  State& s = S();
  const char* cap = caption ? caption : "Error";
  const char* txt = text ? text : "";
  std::fprintf(stderr, "%s: %s\n", cap, txt);
  std::fflush(stderr);

  int ids[3];
  int n = ButtonsOf(type, ids);
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (def >= n) def = 0;
  int result = ids[def];

  if (s.boxProvider && !UnderTest()) {
    result = s.boxProvider(hwnd, txt, cap, type);
  } else if (CanShowRealBox()) {
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < n; ++i) {
      buttons[i].flags = 0;
      if (i == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (ids[i] == IDCANCEL || (n == 1)) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[i].buttonid = ids[i];
      buttons[i].text = ButtonText(ids[i]);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
      case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
      default: break;
    }
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = SdlWindowOf(hwnd);
    data.title = cap;
    data.message = txt;
    data.numbuttons = n;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) result = pressed;
  }
  s.boxes.push_back(MessageBoxRecord{hwnd, txt, cap, type, result});
  return result;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(dst);
    return FALSE;
  }
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

}  // extern "C"
