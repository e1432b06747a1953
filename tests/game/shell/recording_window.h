// Windows and screens that write every call they get into a shared log, for
// the routing, manager and command tests.
#pragma once

#include <string>
#include <vector>

#include "MenuWindow.h"
#include "Window.h"

using CallLog = std::vector<std::string>;

// Appends "name.What" and the numbers given, comma-separated.
inline void LogCall(CallLog* log, const std::string& name, const std::string& what,
                    std::initializer_list<long long> numbers = {}) {
  // A null log drops the entry before any text is built.
  if (!log) return;
  std::string s = name + "." + what;
  // The separator starts as a space and turns into a comma after the first number, so "menu",
  // "Move" and {3, 4, 0} give "menu.Move 3,4,0", while a call without numbers ends at its name.
  const char* sep = " ";
  for (long long n : numbers) {
    s += sep + std::to_string(n);
    sep = ",";
  }
  log->push_back(s);
}

// Records its calls, then does what the base does.
template <typename Base>
class Recording : public Base {
 public:
  // The log is not owned and must outlive the window. Calls made inside Base's constructor are not
  // recorded, because these overrides are not in effect until Base is complete.
  template <typename... Args>
  explicit Recording(CallLog* log, Args&&... args) : Base(std::forward<Args>(args)...), log_(log) {}

  // The entry goes in before the base runs, so whatever the base triggers in other recorded
  // windows follows it in the shared log. The base's result is passed on unchanged, which keeps
  // the routing as it would be without recording.
  bool OnMouseMove(int x, int y, unsigned f) override {
    Log("Move", {x, y, f});
    return Base::OnMouseMove(x, y, f);
  }
  bool OnButtonDown(int x, int y, unsigned f) override {
    Log("Down", {x, y, f});
    return Base::OnButtonDown(x, y, f);
  }
  bool OnButtonUp(int x, int y, unsigned f) override {
    Log("Up", {x, y, f});
    return Base::OnButtonUp(x, y, f);
  }
  bool OnKeyDown(unsigned k, unsigned f) override {
    Log("KeyDown", {k, f});
    return Base::OnKeyDown(k, f);
  }
  bool OnKeyUp(unsigned k, unsigned f) override {
    Log("KeyUp", {k, f});
    return Base::OnKeyUp(k, f);
  }
  void OnSetFocus() override {
    Log("SetFocus");
    Base::OnSetFocus();
  }
  void OnKillFocus() override {
    Log("KillFocus");
    Base::OnKillFocus();
  }
  void OnMouseEnter() override {
    Log("Enter");
    Base::OnMouseEnter();
  }
  void OnMouseLeave() override {
    Log("Leave");
    Base::OnMouseLeave();
  }
  void OnShow() override {
    Log("Show", {this->GetParameter()});
    Base::OnShow();
  }
  void OnHide() override {
    Log("Hide");
    Base::OnHide();
  }
  // Hover and focus notices are recorded only; the base is not called. They carry a window's name
  // instead of numbers, so they bypass Log, and null is written as "none".
  void OnHoverChanged(Window* w) override { log_->push_back(this->GetName() + ".Hover " + (w ? w->GetName() : "none")); }
  void OnFocusChanged(Window* w) override { log_->push_back(this->GetName() + ".Focus " + (w ? w->GetName() : "none")); }

 protected:
  void Log(const std::string& what, std::initializer_list<long long> n = {}) { LogCall(log_, this->GetName(), what, n); }
  CallLog* log_;
};

using RecWindow = Recording<Window>;

// A screen that also records its language and frame steps.
class RecScreen : public Recording<MenuWindow> {
 public:
  RecScreen(CallLog* log, MenuWinMgr* mgr, IDirect3DDevice8* dev, const std::string& name, int w, int h,
            const std::string& bg = "")
      : Recording<MenuWindow>(log, mgr, dev, name, w, h, bg) {}
  void SetLanguage(const std::string& language) override {
    log_->push_back(GetName() + ".Language " + language);
    MenuWindow::SetLanguage(language);
  }
  // The base's Tick is not called, and the time loses its fraction: 16.7 is logged as "Tick 16".
  void Tick(double t) override { Log("Tick", {static_cast<long long>(t)}); }
};
