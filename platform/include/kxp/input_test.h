// Test hooks of the DirectInput layer: input pushed through SDL's own event
// and joystick paths, scripted device results, acquisition read back, and an
// activation that arrives while the message pump waits.
#pragma once

#include <vector>

#include "wintypes.h"

namespace kxp::inputtest {

enum class DeviceKind { Keyboard, Mouse, Joystick };

// A key by DirectInput code goes down or up: an SDL key event for the active
// window is pushed, so the message queue's translation sees it.
void SetKey(int dik, bool down);
// Relative mouse motion, a button (0 left, 1 right, 2 middle; pressed where
// the pointer stands over the active window) and wheel notches, pushed as
// SDL events.
void MoveMouse(int dx, int dy);
void SetMouseButton(int button, bool down);
void TurnWheel(int notches);

// An SDL virtual joystick (SDL_JoystickAttachVirtual); returns its SDL
// instance id, or -1. Axes take -32768..32767.
int AttachJoystick(int axes = 2, int buttons = 32, int hats = 0);
void SetJoystickAxis(int joystick, int axis, int value);
void SetJoystickButton(int joystick, int button, bool down);
void SetJoystickHat(int joystick, int hat, int sdlHatValue);
// Unplugs it: its device then reads DIERR_INPUTLOST.
void DetachJoystick(int joystick);

// The next results of GetDeviceState of the index-th live device of a kind
// (creation order): each failure is returned instead of reading (a
// DIERR_INPUTLOST also takes the acquisition away), a success reads as usual.
void ScriptResults(DeviceKind kind, int index, const std::vector<HRESULT>& results);
// The next call of a method ("DirectInput8Create", "CreateDevice",
// "EnumDevices", "SetDataFormat", "SetCooperativeLevel", "Acquire",
// "SetProperty") on any object fails with this result; calls queue up.
void FailNextCall(const char* method, HRESULT result);
// Whether that device exists and is acquired.
bool DeviceExists(DeviceKind kind, int index = 0);
bool Acquired(DeviceKind kind, int index = 0);
// Whether SDL's relative mouse mode is on (an acquired exclusive mouse).
bool RelativeMouse();

// After the message pump has found the queue empty `rounds` more times, the
// window is activated as by a click (kxp::ActivateWindow). Pump rounds since
// the last call are counted.
void ActivateAfterRounds(HWND window, int rounds);
int PumpRounds();

// Detaches the tests' joysticks, drops scripts and clears the key, button
// and motion tables and the presses the devices have yet to show.
void ResetInput();

}  // namespace kxp::inputtest
