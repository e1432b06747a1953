// The platform layer's own view of its windows: what the Direct3D stand-in
// needs to draw into a window, and the controls tests use in place of a
// person at the screen.
#pragma once

#include <string>
#include <vector>

#include "kxp/wintypes.h"

struct SDL_Window;

namespace kxp {

// Starts SDL's video subsystem once (choosing the offscreen driver when no
// display is present). Returns false when SDL cannot start.
bool EnsureVideo();
// True when windows are never shown on a real screen (offscreen or dummy
// video driver): such windows count as active and in front.
bool Headless();

// Drains SDL's event queue through the message queue's translation (which
// also feeds the DirectInput devices' tables). Device reads call it first;
// the window system itself is asked at most once a millisecond here.
void PumpEvents();

// A full-screen device takes the screen: until EndFullScreen the layer
// reports width x height at bits per pixel as the screen (GetSystemMetrics,
// the desktop rectangle, GetDeviceCaps), the window covers it at (0, 0)
// whatever size SDL gives it, and it receives WM_DISPLAYCHANGE, then WM_SIZE.
// EndFullScreen gives the desktop and the window's rectangle back, with the
// same two messages. A second call of BeginFullScreen changes the mode.
void BeginFullScreen(HWND window, int width, int height, int bits);
void EndFullScreen(HWND window);

// The SDL window that carries a window's client area; null for an unknown
// handle or the desktop window. Created with SDL_WINDOW_OPENGL.
SDL_Window* SdlWindowOf(HWND hwnd);
// The window whose client area is the given SDL window (by SDL window id).
HWND WindowOfSdl(unsigned sdlWindowId);

// The size of the screen as the layer reports it (GetSystemMetrics). A
// headless screen is 1024 x 768 unless a test sets another.
void SetScreenSize(int width, int height);
// The desktop's bits per pixel (GetDeviceCaps BITSPIXEL of the desktop);
// 32 headless unless a test sets another.
void SetDesktopDepth(int bits);

// What a person would do to the program's windows. Each sends the messages
// Windows sends for the same action.
void DeactivateApp();                // another program comes to the front
void ActivateWindow(HWND hwnd);      // the user clicks the window
void MinimiseWindow(HWND hwnd);      // the user minimises it
void RestoreWindow(HWND hwnd);       // and restores it again
void MovePointer(int x, int y);      // the pointer moves to a screen position

// Every message box shown since the start (or the last clear), in order.
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int result;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();

// A library with message boxes of its own (the dialog layer's) shows them in
// place of SDL's; MessageBoxA still records every box, and under test shows none.
using MessageBoxProvider = int (*)(HWND owner, const char* text, const char* caption, UINT type);
void SetMessageBoxProvider(MessageBoxProvider provider);
// The windows of a registered class are drawn by another toolkit: they stay
// in the layer's table but get no SDL window.
void SetClassShownElsewhere(const char* className);

}  // namespace kxp
