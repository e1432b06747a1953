#include "KX_Input.h"

#include <windows.h>

uint8_t kbdon[256];
KX_MouseState mouse;
KX_JoystickState Joystick[2];
int32_t NumJoysticksAvailable;
KX_InputGlobalsRecord KX_InputGlobals;

namespace {
HMODULE g_dinputLibrary = nullptr;  // dinput8.dll once the mouse or keyboard starts
}

uint8_t* KX_Getkbdon(void) { return kbdon; }
KX_MouseState* KX_GetMouseInfo(void) { return &mouse; }
KX_JoystickState* KX_GetJoystickInfo(void) { return Joystick; }
int32_t* KX_GetNumJoysticksAvailable(void) { return &NumJoysticksAvailable; }
KX_InputGlobalsRecord* KX_GetInputGlobals(void) { return &KX_InputGlobals; }

void KX_FreeDirectInputLibrary(void) {
  if (g_dinputLibrary) {
    FreeLibrary(g_dinputLibrary);
    g_dinputLibrary = nullptr;
  }
}
