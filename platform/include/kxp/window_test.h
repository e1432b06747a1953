// The window layer as tests drive it: the screen's size and depth, what a
// person would do to the program's windows, the message boxes shown, and the
// SDL side a test reads pixels from or pushes events into.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wintypes.h"

struct SDL_Window;

namespace kxp {

// --- The SDL side (also what the layer's own modules use: window/sdl_seam.h) ---

// Starts SDL's video subsystem once (choosing the offscreen driver when no
// display is present). Returns false when SDL cannot start.
bool EnsureVideo();
// True when windows are never shown on a real screen (offscreen or dummy
// video driver): such windows count as active and in front.
bool Headless();
// Drains SDL's event queue through the message queue's translation.
void PumpEvents();
// The SDL window that carries a window's client area; null for an unknown
// handle or the desktop window.
SDL_Window* SdlWindowOf(HWND hwnd);

// --- The screen ---

// The size of the screen as the layer reports it (GetSystemMetrics). A
// headless screen is 1024 x 768 unless a test sets another.
void SetScreenSize(int width, int height);
// The desktop's bits per pixel (GetDeviceCaps BITSPIXEL of the desktop);
// 32 headless unless a test sets another.
void SetDesktopDepth(int bits);

// --- A person at the screen ---

// What a person would do to the program's windows. Each sends the messages
// Windows sends for the same action.
void DeactivateApp();                // another program comes to the front
void ActivateWindow(HWND hwnd);      // the user clicks the window
void MinimiseWindow(HWND hwnd);      // the user minimises it
void RestoreWindow(HWND hwnd);       // and restores it again
void MovePointer(int x, int y);      // the pointer moves to a screen position

// --- Message boxes ---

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
// The text as a real box shows it: Windows wraps a box's lines to fit the
// screen, SDL's box draws each line whole, so a line of more than
// kBoxLineChars characters is broken after the last space or path separator
// in the last third of its reach, or else at that many characters (never
// inside a UTF-8 character); a space just past the reach stays at the end of
// the line it ends. Nothing else changes.
constexpr std::size_t kBoxLineChars = 120;
std::string WrapBoxText(const std::string& text);

}  // namespace kxp
