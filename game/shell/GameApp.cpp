/*
 * Brings the game up from its constructor: the settings are read first, since they decide the
 * window's style and size, then the window is made and the engine start is called. Choices reach
 * the engine through KX_Settings and Terrain_Globals, and the window handle is shared as
 * GameWindow. WndProc stands outside the class and hands size, activation, cursor and menu-loop
 * messages to the engine's KX_EVENT functions. Two independent frame counters, one fed with frame
 * times and one using the system clock, stay idle until their flags are set.
 */
#include "GameApp.h"

#include <cstring>

#include "GameInput.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Input.h"
#include "KX_Timer.h"
#include "TW_Engine.h"

HWND GameWindow = nullptr;
int D3DDetectionState = 0;

namespace {

constexpr char kWindowClass[] = "KXClass";
constexpr int kColour32 = 32;
constexpr DWORD kClockWindowMs = 1000;

}  // namespace

GameApp::GameApp(HINSTANCE instance, const std::string& caption, int iconId)
    : caption(caption), instance(instance), iconId(iconId) {
  Start();
}

void GameApp::Start() {
  ReadConfig();
  CreateMainWindow();  // a failure is the engine's to report when it starts
  EngineStart();
}

void GameApp::ReadConfig() {
  // The whole path, however long: a path cut to 260 characters would name
  // a folder above the game's, and its settings file with it.
  const std::string program = ProgramFilePath();
  const size_t slash = program.rfind('\\');
  // The name after the last backslash is dropped along with the backslash:
  // "C:\Games\Play\game.exe" gives "C:\Games\Play".
  exeFolder = slash == std::string::npos ? std::string() : program.substr(0, slash);
  KX_InitPath(program.c_str());
  // One spelling for the game and the settings program.
  config.SetFileName(exeFolder + "\\" + ConfigFileName);
  config.Read();
  screenWidth = config.XRes;
  screenHeight = config.YRes;
  colourDepth = config.Depth;
  if (config.Windowed) {
    KX_Settings.Windowed = 1;
  } else {
    KX_Settings.Windowed = 0;
    // Set only for full screen; in a window the engine's colour switch keeps the value it had.
    KX_Settings.Use32BitColour = config.Depth == kColour32 ? 1 : 0;
  }
  Terrain_Globals.StencilWish = config.StencilShadows;
}

bool GameApp::CreateMainWindow() {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : LoadIconA(nullptr, IDI_APPLICATION);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) return false;

  DWORD exStyle, style;
  int width, height;
  if (!KX_Settings.Windowed) {
    exStyle = WS_EX_TOPMOST;
    style = WS_POPUP;
    // A full-screen window takes the desktop's present size, not the configured resolution.
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  } else {
    exStyle = WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE;
    style = WS_CAPTION | WS_SYSMENU;
    width = screenWidth;
    height = screenHeight;
  }
  GameWindow = CreateWindowExA(exStyle, kWindowClass, caption.c_str(), style, 0, 0, width, height, nullptr, nullptr,
                               instance, nullptr);
  if (!GameWindow) return false;
  KX_SetWindow(GameWindow, 0);
  if (!minit()) {
    DestroyWindow(GameWindow);
    // Cleared so that the global never names a destroyed window.
    GameWindow = nullptr;
    return false;
  }
  BringWindowToTop(GameWindow);
  SetFocus(GameWindow);
  if (!KX_Settings.Windowed) {
    // The full-screen window is left hidden at this point; only the windowed one is shown here.
    ShowWindow(GameWindow, SW_HIDE);
  } else {
    RECT r{};
    GetWindowRect(GameWindow, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centres by the window's real outer size: 640 wide on a 1024 desktop gives x = (1024 - 640) /
    // 2 = 192. The zero width and height are ignored because of SWP_NOSIZE.
    SetWindowPos(GameWindow, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(GameWindow, SW_SHOWNORMAL);
  }
  UpdateWindow(GameWindow);
  KX_Globals.AppActive = 1;
  KX_MouseSyncAcquire(GameWindow);
  return true;
}

void GameApp::InitTimer(int rate) {
  ticksPerSecond = static_cast<float>(rate);
  KX_InitTimer(rate);
}

// The frame that passes the limit closes the count and is not counted itself. At 60 ticks a second
// and 1 tick a frame, 60 frames bring the sum to 60, which is not yet above the limit; the 61st
// stores fps = 60 and starts again from zero.
void GameApp::CountFrame(float frameTime) {
  if (!countFps) return;
  fpsTicks += frameTime;
  if (fpsTicks > ticksPerSecond) {
    fps = frameCount;
    frameCount = 0;
    fpsTicks = 0.0f;
  } else {
    ++frameCount;
  }
}

void GameApp::CountFrameByClock() {
  if (!countByClock) return;
  ++clockFrameCount;
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000300 is
  // 0x400, or 1024 ms, which closes the window.
  if (now - clockStart > kClockWindowMs) {
    clockFps = clockFrameCount;
    clockFrameCount = 0;
    clockStart = now;
  }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      DeleteInputReceivers();
      PostQuitMessage(0);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
      return KX_EVENT_Resize(window, message, wParam, lParam);
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      return KX_EVENT_Activate(window, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint marks the window as drawn; without it Windows would go on sending
      // WM_PAINT.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 1;
    }
    case WM_CLOSE:
      // DestroyWindow sends WM_DESTROY before it returns, so the input receivers are deleted
      // first. ExitProcess does not return, so the case needs no return and the message loop never
      // sees the quit message.
      DestroyWindow(window);
      uninstallkbd();
      ExitProcess(1);
    case WM_SETCURSOR:
      // A null cursor hides the system's arrow over the window.
      SetCursor(nullptr);
      return KX_EVENT_SetCursor(window, message, wParam, lParam);
    case WM_SYSCOMMAND: {
      if (LOWORD(wParam) == SC_SCREENSAVE) return DefWindowProcA(window, message, wParam, lParam);
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      // The default handling may run a whole move or a close before it returns, so the window must
      // be checked before the mouse and keyboard are acquired again.
      if (IsWindow(window)) {
        KX_MouseSyncAcquire(window);
        KX_KeyboardSyncAcquire();
      }
      return result;
    }
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      return KX_EVENT_EnterMenuLoop(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      return KX_EVENT_ExitMenuLoop(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
