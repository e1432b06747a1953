// A window manager: owns named top-level windows, keeps the stack of the open
// ones, gives the top one all input and draws them back to front.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "MsgTarget.h"

class Window;

class WinMgr : public MsgTarget {
 public:
  WinMgr() = default;
  ~WinMgr() override;

  WinMgr(const WinMgr&) = delete;
  WinMgr& operator=(const WinMgr&) = delete;

  // Window messages go to the active window, the point made relative to it.
  // True and nothing done unless enabled, shown and with a window open.
  bool HandleMessage(unsigned message, unsigned wParam, int lParam) override;
  virtual void SetAlpha(int alpha);

  // False (not stored, not owned) when a window of that name is there.
  bool AddWindow(Window* window);
  // Null when none.
  Window* FindWindow(const std::string& name) const;
  // Puts the window on top (moving it when already open); the old top gets
  // OnHide but stays drawn beneath. False for an unknown name.
  bool OpenWindow(const std::string& name);
  // Takes the window off the stack and hides it; the window below becomes
  // active without OnShow. False for an unknown or closed window.
  bool CloseWindow(const std::string& name);
  // The open windows, bottom first.
  void Render();

  Window* GetActiveWindow() const { return active_; }
  const std::deque<Window*>& GetOpenStack() const { return open_; }
  const std::map<std::string, Window*>& GetWindows() const { return windows_; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsShown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }

 private:
  std::map<std::string, Window*> windows_;  // owned
  std::deque<Window*> open_;                // front is the top
  Window* active_ = nullptr;                // the front of open_
  bool enabled_ = true;
  bool shown_ = true;  // false while the game runs without menus
};
