// Inside the window layer ("user32.dll" and "gdi32.dll": winuser.h behind
// windows.h).
//
// Stands in for: window classes and windows, activation and focus, the
// message queue, painting and device contexts as far as programs ask
// (GetDC, GetDeviceCaps, stock objects), system metrics, the cursor and mouse
// capture, key state, message boxes and rectangle arithmetic.
// Backed by: SDL2. Each top-level window's client area is an SDL window; the
// frame, activation, focus and the message queue are the layer's own, so
// that they behave the same with or without a screen. The queue is the one
// place that pumps SDL's events (sdl_events.cpp).
// Not covered yet: drawing with GDI (a device context is only a handle),
// menus, child window controls (the dialog layer has its own), timers,
// double-click messages, keyboard layouts other than the standard one.
// Tests look inside through kxp/window_test.h: the screen's size and depth,
// activation, minimising and pointer moves as a person would make them, and
// every message box shown.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "input/input_internal.h"
#include "kxp/input_test.h"
#include "window/key_codes.h"
#include "kxp/program.h"
#include "window/sdl_seam.h"
#include "windows.h"

namespace kxp::win {

// The frame the layer draws around a captioned window, in pixels.
constexpr int kFixedFrame = 3;   // dialog frame of a non-sizable window
constexpr int kSizeFrame = 4;    // frame of a sizable window
constexpr int kBorder = 1;       // thin border
constexpr int kEdge = 2;         // sunken client edge
constexpr int kCaption = 19;     // caption bar
constexpr char kDialogClassName[] = "#32770";

// A key's byte in the key table: held, and toggled on each press (Caps Lock).
constexpr BYTE kKeyHeld = 0x80;
constexpr BYTE kKeyToggled = 0x01;

struct WindowClass {
  std::string name;
  WNDCLASSA wc;
  ATOM atom;
  bool shownElsewhere = false;  // another toolkit shows its windows: no SDL window
};

struct Window {
  HWND__ handle{};  // its address is the HWND
  HDC__ dc{};
  const WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string title;
  RECT rect{};  // outer rectangle, screen coordinates
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  SDL_Window* sdl = nullptr;
  bool visible = false;
  bool minimised = false;
  bool needsPaint = false;
  bool destroying = false;
};

// The window layer's state: one record for the process, used from the
// window thread only (PostMessageA from other threads goes through an inbox).
struct WindowState {
  std::map<std::string, std::unique_ptr<WindowClass>> classes;  // lower-case names
  ATOM nextAtom = 0xC000;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order, for messages sent to every window
  std::vector<std::unique_ptr<Window>> destroyed;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool appActive = false;
  POINT pointer{};
  bool clipped = false;
  RECT clip{};
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  int screenWidth = 0;
  int screenHeight = 0;
  int desktopDepth = 0;
  bool videoTried = false;
  bool videoUp = false;
  BYTE keys[256] = {};
  std::vector<MessageBoxRecord> boxes;
  MessageBoxProvider boxProvider = nullptr;
  // The mode of a living full-screen device, reported as the screen.
  HWND fullScreen = nullptr;
  int fullWidth = 0, fullHeight = 0, fullBits = 0;
  RECT windowedRect{};             // the full-screen window's rectangle before
  HWND windowedRectOwner = nullptr;
  uint64_t sizesIgnoredUntil = 0;  // SDL's late size reports of it, after the end (layer's clock, ms)
  Uint32 askedAt = 0;              // when SDL_PumpEvents last ran
  int pumpRounds = 0;              // times PeekMessage found nothing
  HWND activateAfter = nullptr;    // a test's activation, due after
  int activateRounds = 0;          // this many more empty rounds
};

// The layer's state, made on first use (the thread that first uses it owns
// the message queue).
WindowState& Windows();
// The thread whose queue the layer keeps.
std::thread::id WindowThread();

extern HWND__ g_desktop;
extern HICON__ g_stockCursors[8];

// --- windows.cpp ---
std::string Lower(const char* s);
// The window of hwnd; nullptr for none (FindOrFail also sets the last error
// ERROR_INVALID_WINDOW_HANDLE).
Window* Find(HWND hwnd);
Window* FindOrFail(HWND hwnd);
bool IsTopLevel(const Window* w);
// Calls the window's procedure (DefWindowProcA when it has none); 0 for no window.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::vector<HWND> TopLevelWindows();
void SendSize(HWND hwnd);
void Minimise(HWND hwnd, bool fromSdl);
void Restore(HWND hwnd, bool fromSdl, bool activate);

// --- classes.cpp ---
const WindowClass* FindClass(LPCSTR name);

// --- geometry.cpp ---
// Frame widths of a window of the given styles: left, top, right, bottom.
RECT FrameOf(DWORD style, DWORD exStyle);
void ClientSize(const Window* w, int& cw, int& ch);
POINT ClientOrigin(const Window* w);
void SyncSdlGeometry(Window* w);

// --- activation.cpp ---
void SetFocusTo(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
void Activate(HWND hwnd, int how);
void Deactivate();
void PassActivationOn(HWND leaving);

// --- queue.cpp ---
// Queues a message on the window thread (time and pointer stamped).
void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- sdl_events.cpp ---
void PumpSdl(bool askSystem = true);

// --- video.cpp ---
bool EnvSet(const char* name);
bool HeadlessDriverName(const char* driver);

// --- metrics.cpp ---
int ScreenWidth();
int ScreenHeight();

// --- cursor.cpp ---
void ClampToClip(POINT& p);
void UpdateSdlCursor();

// --- keyboard.cpp ---
WORD MouseKeys();
void KeyMessage(const SDL_KeyboardEvent& e);

}  // namespace kxp::win
