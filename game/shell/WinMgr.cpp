// The window manager: registration, the open stack, message dispatch, drawing.
#include "WinMgr.h"

#include <windows.h>

#include <algorithm>

#include "Window.h"

// Owns the registered windows by name and keeps the open ones in a stack whose front becomes the
// active window. Messages go to the active window alone, while drawing covers the whole stack. The
// destructor empties the registry and the stack before deleting, so a window's destructor finds no
// entries left.
WinMgr::~WinMgr() {
  std::map<std::string, Window*> windows;
  windows.swap(windows_);
  open_.clear();
  active_ = nullptr;
  for (auto& [name, window] : windows) delete window;
}

bool WinMgr::AddWindow(Window* window) {
  // A second window of the same name is refused and does not become the manager's to delete.
  if (!window || windows_.count(window->GetName())) return false;
  windows_[window->GetName()] = window;
  return true;
}

Window* WinMgr::FindWindow(const std::string& name) const {
  auto it = windows_.find(name);
  return it == windows_.end() ? nullptr : it->second;
}

bool WinMgr::OpenWindow(const std::string& name) {
  Window* window = FindWindow(name);
  if (!window) return false;
  auto it = std::find(open_.begin(), open_.end(), window);
  // An open window moves to the front instead of being listed twice.
  if (it != open_.end()) open_.erase(it);
  open_.push_front(window);
  Window* previous = active_;
  // The previous window is told but stays in the stack, so it is still drawn beneath the new one.
  if (previous) previous->OnHide();
  active_ = window;
  window->SetVisible(true);
  window->OnShow();
  return true;
}

bool WinMgr::CloseWindow(const std::string& name) {
  Window* window = FindWindow(name);
  if (!window) return false;
  auto it = std::find(open_.begin(), open_.end(), window);
  if (it == open_.end()) return false;
  open_.erase(it);
  // The window beneath takes over without an OnShow. This is settled before OnHide, so the hook
  // already sees the new state.
  active_ = open_.empty() ? nullptr : open_.front();
  window->OnHide();
  window->SetVisible(false);
  return true;
}

bool WinMgr::HandleMessage(unsigned message, unsigned wParam, int lParam) {
  if (!enabled_ || !shown_ || !active_) return true;
  RECT r;
  active_->GetRect(&r);
  // The words are signed, as the mouse can be left of or above the origin: 0xFFF6 is -10, and with
  // r.left at 100 x becomes -110.
  const int x = static_cast<int16_t>(lParam & 0xFFFF) - r.left;
  const int y = static_cast<int16_t>((static_cast<unsigned>(lParam) >> 16) & 0xFFFF) - r.top;
  switch (message) {
    case WM_KEYDOWN:
      return active_->OnKeyDown(wParam, static_cast<unsigned>(lParam));
    case WM_KEYUP:
      return active_->OnKeyUp(wParam, static_cast<unsigned>(lParam));
    case WM_MOUSEMOVE:
      return active_->OnMouseMove(x, y, wParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      return active_->OnButtonDown(x, y, wParam);
    case WM_LBUTTONUP:
      // Windows leaves the released button out of wParam's flags, so it is added back to tell the
      // window which one went up.
      return active_->OnButtonUp(x, y, wParam | MK_LBUTTON);
    case WM_RBUTTONUP:
      return active_->OnButtonUp(x, y, wParam | MK_RBUTTON);
    case WM_MBUTTONUP:
      return active_->OnButtonUp(x, y, wParam | MK_MBUTTON);
    default:
      return true;
  }
}

void WinMgr::SetAlpha(int alpha) {
  for (auto& [name, window] : windows_) window->SetAlpha(alpha);
}

void WinMgr::Render() {
  // A window may close others while drawing; walk a copy.
  const std::deque<Window*> open = open_;
  // Back to front, so the front window is drawn last, over the others.
  for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->Render();
}
