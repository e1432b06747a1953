// SDL's events become window messages: the one pump that drains SDL's queue,
// the listeners it hands each event to, and the translation of window, mouse
// and keyboard events (see sdl_seam.h).
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "kxp/clock_test.h"
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace {

constexpr int kEventBatch = 32;  // SDL events taken from its queue at once
constexpr Uint32 kAskAgainMs = 1;  // device reads ask SDL's system at most this often

// The pointer is over a window at client position (x, y): queue the mouse
// message (the window is asked for its cursor when the message is taken).
void MouseMessage(HWND hwnd, UINT msg, int x, int y, WPARAM extra) {
  Window* w = Find(hwnd);
  if (!w) return;
  POINT o = ClientOrigin(w);
  POINT screen{o.x + x, o.y + y};
  ClampToClip(screen);
  Windows().pointer = screen;
  Post(hwnd, msg, MouseKeys() | extra, MAKELPARAM(screen.x - o.x, screen.y - o.y));
}

// While a full-screen device holds a window, its rectangle is the mode's,
// whatever size or place SDL gives it; and for a moment after, SDL's late
// reports of the full-screen size must not undo the restored rectangle.
bool SdlGeometryIgnored(HWND hwnd, Uint8 event) {
  WindowState& s = Windows();
  if (event != SDL_WINDOWEVENT_SIZE_CHANGED && event != SDL_WINDOWEVENT_MOVED) return false;
  if (s.fullScreen == hwnd) return true;
  return s.sizesIgnoredUntil && hwnd == s.windowedRectOwner && ClockMicroseconds() / 1000 < s.sizesIgnoredUntil;
}

// The listeners of SDL's events, apart from the window state: modules add
// theirs from static initialisers, before the window thread is known, and a
// device may add its own from another thread.
struct SdlListeners {
  std::recursive_mutex lock;  // held while listeners run: a removal waits for them
  std::vector<std::pair<SdlEventListener, void*>> list;  // in the order added
};

SdlListeners& Listeners() {
  static SdlListeners* l = new SdlListeners;  // lives for the whole process
  return *l;
}

// A copy is walked, so a listener may add or remove listeners.
void TellListeners(const SDL_Event& e) {
  std::lock_guard<std::recursive_mutex> g(Listeners().lock);
  const std::vector<std::pair<SdlEventListener, void*>> now = Listeners().list;
  for (auto& [listener, context] : now) listener(context, e);
}

void Translate(const SDL_Event& e) {
  WindowState& s = Windows();
  TellListeners(e);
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
      s.keys[vk] = down ? kKeyHeld : 0;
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

}  // namespace

namespace win {

// Asks the window system once for what happened (unless askSystem is false),
// then translates every event waiting in SDL's queue (polling per event would
// ask the system again each time).
void PumpSdl(bool askSystem) {
  WindowState& s = Windows();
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

}  // namespace win

bool AddSdlEventListener(SdlEventListener listener, void* context) {
  std::lock_guard<std::recursive_mutex> g(Listeners().lock);
  auto& list = Listeners().list;
  if (std::find(list.begin(), list.end(), std::make_pair(listener, context)) == list.end())
    list.emplace_back(listener, context);
  return true;
}

void RemoveSdlEventListener(SdlEventListener listener, void* context) {
  std::lock_guard<std::recursive_mutex> g(Listeners().lock);
  auto& list = Listeners().list;
  list.erase(std::remove(list.begin(), list.end(), std::make_pair(listener, context)), list.end());
}

SDL_Window* SdlWindowOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->sdl : nullptr;
}

HWND WindowOfSdl(unsigned id) {
  if (!Windows().videoUp) return nullptr;
  SDL_Window* sw = SDL_GetWindowFromID(id);
  if (!sw) return nullptr;
  for (auto& [h, w] : Windows().windows)
    if (w->sdl == sw) return h;
  return nullptr;
}

void PumpEvents() {
  // A frame's device reads, and the message pump just before them, share
  // what the system said; what is already in SDL's queue is always taken.
  PumpSdl(SDL_TICKS_PASSED(SDL_GetTicks(), Windows().askedAt + kAskAgainMs));
}
}  // namespace kxp
