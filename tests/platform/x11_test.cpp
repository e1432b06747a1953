// The one place where windows meet a real X server: focus changes made by
// the X server become activation messages, and a message box still never
// waits while tests run. The test starts its own Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <vector>

#include "kxp/window_test.h"
#include "xvfb.h"

namespace {

std::vector<std::pair<HWND, WPARAM>> g_activations;

LRESULT CALLBACK RecordActivation(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_ACTIVATE) g_activations.push_back({hwnd, w});
  return DefWindowProcA(hwnd, msg, w, l);
}

class RealDisplay : public kxtest::RealDisplayTest {
 protected:
  void SetUp() override {
    kxtest::RealDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordActivation;
    wc.lpszClassName = "KXClass";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  // The windows, the class and the message boxes go again, so the tests that
  // follow in a whole run find the layer as they would alone.
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    UnregisterClassA("KXClass", nullptr);
    kxp::ClearMessageBoxes();
    kxtest::RealDisplayTest::TearDown();
  }
  HWND Popup(const char* title, int x) {
    HWND w = CreateWindowExA(0, "KXClass", title, WS_POPUP, x, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    if (w) windows_.push_back(w);
    return w;
  }
  std::vector<HWND> windows_;
};

TEST_F(RealDisplay, FocusFromTheXServerMovesActivation) {
  HWND a = Popup("A", 0);
  HWND b = Popup("B", 300);
  ASSERT_TRUE(a && b);
  ShowWindow(a, SW_SHOWNORMAL);
  ShowWindow(b, SW_SHOWNORMAL);
  EXPECT_EQ(GetActiveWindow(), b);
  PumpUntil([] { return false; }, 200);  // let the windows be mapped

  g_activations.clear();
  SDL_SetWindowInputFocus(kxp::SdlWindowOf(a));
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == a; }));
  bool bLeft = false, aCame = false;
  for (auto& [h, w] : g_activations) {
    if (h == b && LOWORD(w) == WA_INACTIVE) bLeft = true;
    if (h == a && LOWORD(w) != WA_INACTIVE) aCame = true;
  }
  EXPECT_TRUE(bLeft);
  EXPECT_TRUE(aCame);

  // A display is present, but a test never waits on a message box.
  EXPECT_EQ(MessageBoxA(a, "text", "caption", MB_OKCANCEL), IDOK);
}

}  // namespace
