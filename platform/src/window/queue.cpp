// The message queue: posting (from any thread), peeking, getting, waiting
// and dispatching, with WM_QUIT and WM_PAINT made up as Windows makes them.
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "kernel/kernel_internal.h"
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace {

// How long an empty queue is waited on while none of our windows is active,
// so a paused program does not spin a core.
constexpr Uint32 kIdleWaitMs = 5;

// Messages posted from threads other than the window thread, waiting for it.
struct PostedInbox {
  std::mutex lock;
  std::deque<MSG> messages;
};

PostedInbox& Inbox() {
  static PostedInbox* inbox = new PostedInbox;
  return *inbox;
}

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

// Whether a dialog box (the system's dialog class) exists: its modal loop
// keeps its own pace, so the pump never waits then.
bool DialogBoxOpen() {
  for (auto& [h, w] : Windows().windows)
    if (w->cls && w->cls->name == kDialogClassName && !w->destroying) return true;
  return false;
}

// PeekMessage found nothing: a pump round ends. A test's activation may be
// due; a main loop (no filter, removing) of a program in the background
// waits a little for the next event, unless a dialog box is open.
void EmptyRound(HWND hwnd, UINT lo, UINT hi, UINT remove) {
  WindowState& s = Windows();
  ++s.pumpRounds;
  if (!hwnd && lo == 0 && hi == 0 && (remove & PM_REMOVE)) frames::EmptyPumpRound();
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

}  // namespace

namespace win {

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = Windows().pointer;
  Windows().queue.push_back(m);
}

}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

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
  Windows().quitPosted = true;
  Windows().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  WindowState& s = Windows();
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
    if (Windows().videoUp) {
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (Windows().videoUp) {
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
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

}  // extern "C"
