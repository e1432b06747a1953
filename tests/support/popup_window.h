// A shown borderless window of the layer for tests, its class registered on
// first use.
#pragma once

#include <windows.h>

namespace kxtest {

// A visible WS_POPUP window at (x, y), width x height (its client area, as it
// has no border), of class className with procedure proc. The class is
// registered the first time; later calls keep it. Null when the window
// cannot be made.
inline HWND MakePopupWindow(const char* className, WNDPROC proc, const char* title, int width, int height,
                            int x = 0, int y = 0) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, title, WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace kxtest
