// The game program's entry point. At this stage the game opens its window
// through the platform layer, lets it settle and ends.
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK StubWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  char title[260];
  if (LoadStringA(hInstance, 102, title, sizeof(title)) == 0) std::strcpy(title, "Tale of Varn");

  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StubWndProc;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(101));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "KXClass";
  if (!RegisterClassA(&wc)) return 1;

  HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "KXClass", title, WS_CAPTION | WS_SYSMENU, 0, 0,
                              800, 600, nullptr, nullptr, hInstance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);

  // Pump messages for a moment, then close the window as a user would.
  DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < 500) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
  DestroyWindow(hwnd);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageA(&msg);
  }
  return 0;
}
