// What a person would do to the program's windows, for tests (kxp/window_test.h,
// kxp/input_test.h).
#include "window_internal.h"

namespace kxp {

using namespace win;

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
  Windows().pointer = p;
}

namespace inputtest {

void ActivateAfterRounds(HWND window, int rounds) {
  Windows().activateAfter = window;
  Windows().activateRounds = rounds;
  Windows().pumpRounds = 0;
}

int PumpRounds() { return Windows().pumpRounds; }

}  // namespace inputtest
}  // namespace kxp
