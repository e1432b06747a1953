// The window layer's SDL seam: what the other platform modules (Direct3D,
// DirectInput, the dialog layer) may ask of SDL's video side, and the one
// place SDL's events are pumped.
//
// Who pumps: only the message queue (window/sdl_events.cpp). PeekMessageA
// and the device reads (kxp::PumpEvents) ask the window system, then take
// every event waiting in SDL's queue. No other module polls SDL, pumps it or
// adds an SDL event watch.
// Who listens: a module that needs SDL's raw events registers a listener
// here. The queue hands each event it takes to every listener, in the order
// they were added, before the event becomes window messages.
#pragma once

#include <SDL.h>

#include "kxp/window_test.h"
#include "wintypes.h"

namespace kxp {

// --- SDL's events ---

// Called with each event the queue takes from SDL, on the window thread.
using SdlEventListener = void (*)(void* context, const SDL_Event& event);
// Adds a listener (a pair already added is not added twice); returns true so
// it can initialise a static. RemoveSdlEventListener takes the same pair.
bool AddSdlEventListener(SdlEventListener listener, void* context);
void RemoveSdlEventListener(SdlEventListener listener, void* context);

// --- Windows and SDL windows ---

// The window whose client area is the given SDL window (by SDL window id).
HWND WindowOfSdl(unsigned sdlWindowId);

// A full-screen device takes the screen: until EndFullScreen the layer
// reports width x height at bits per pixel as the screen (GetSystemMetrics,
// the desktop rectangle, GetDeviceCaps), the window covers it at (0, 0)
// whatever size SDL gives it, and it receives WM_DISPLAYCHANGE, then WM_SIZE.
// EndFullScreen gives the desktop and the window's rectangle back, with the
// same two messages. A second call of BeginFullScreen changes the mode.
void BeginFullScreen(HWND window, int width, int height, int bits);
void EndFullScreen(HWND window);

// --- Other toolkits ---

// A library with message boxes of its own (the dialog layer's) shows them in
// place of SDL's; MessageBoxA still records every box, and under test shows none.
using MessageBoxProvider = int (*)(HWND owner, const char* text, const char* caption, UINT type);
void SetMessageBoxProvider(MessageBoxProvider provider);
// The windows of a registered class are drawn by another toolkit: they stay
// in the layer's table but get no SDL window.
void SetClassShownElsewhere(const char* className);

}  // namespace kxp
