// Inside the input layer: the DirectInput library, interface and devices
// that the keyboard, mouse and joystick code share.
#pragma once

#include <dinput.h>

#include <windows.h>

struct KX_InputDevices {
  HMODULE Library;               // dinput8.dll once the mouse or keyboard starts
  IDirectInput8A* DirectInput;
  IDirectInputDevice8A* Mouse;
  IDirectInputDevice8A* Keyboard;
  IDirectInputDevice8A* Joysticks[2];
};

KX_InputDevices& KX_Input(void);

// Releases a device or interface and clears the pointer; null is allowed.
template <typename T>
void KX_ReleaseInput(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Frees the DirectInput library when the input layer loaded it (KX_ShutDown).
void KX_FreeDirectInputLibrary(void);
