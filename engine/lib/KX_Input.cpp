// The input records, the start of DirectInput, the mouse and the keyboard,
// and the per-frame input step that also pumps the window messages.
#include "KX_Input.h"

#include <algorithm>

#include "KX_Globals.h"
#include "KX_InitInternal.h"
#include "KX_InputInternal.h"
#include "KX_Log.h"

// These records are the only copy of the input state: the read functions below update them in
// place and the getters return their addresses, so a caller holding a pointer sees each later
// read.
uint8_t kbdon[256];
KX_MouseState mouse;
KX_JoystickState Joystick[2];
int32_t NumJoysticksAvailable;
KX_InputGlobalsRecord KX_InputGlobals;

namespace {

// Type of the DirectInput8Create entry, which StartDirectInput looks up by name in the loaded
// library.
typedef HRESULT(WINAPI* DirectInput8CreateProc)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);

constexpr DWORD kDirectInputVersion = 0x0800;
constexpr int32_t kStartMaxX = 639;
constexpr int32_t kStartMaxY = 479;
constexpr int32_t kStartX = 320;
constexpr int32_t kStartY = 240;

void InputFailure(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

// Foreground, and exclusive only in full screen.
DWORD CooperativeLevel(void) {
  return DISCL_FOREGROUND | (KX_Settings.Windowed ? DISCL_NONEXCLUSIVE : DISCL_EXCLUSIVE);
}

// Loads dinput8.dll (a missing library ends the process as a missing DirectX
// does) and creates the DirectInput interface once. 0 when it cannot be made.
int32_t StartDirectInput(void) {
  KX_InputDevices& in = KX_Input();
  if (!in.Library) {
    in.Library = LoadLibraryA("dinput8.dll");
    if (!in.Library) KX_ExitMultimediaMissing();
  }
  auto create = reinterpret_cast<DirectInput8CreateProc>(GetProcAddress(in.Library, "DirectInput8Create"));
  // The interface may already exist from an earlier mouse or keyboard start or from joyinit. All
  // devices share that one, so a second must not overwrite it.
  if (in.DirectInput) return 1;
  // A library without the entry point cannot make the interface either.
  const HRESULT hr = create ? create(KX_Globals.Module, kDirectInputVersion, IID_IDirectInput8A,
                                     reinterpret_cast<LPVOID*>(&in.DirectInput), nullptr)
                            : DIERR_NOTINITIALIZED;
  if (FAILED(hr)) {
    in.DirectInput = nullptr;
    InputFailure("Unable to Create DirectInput Object", KX_getErrorString(hr));
    return 0;
  }
  return 1;
}

}  // namespace

// The static record starts zeroed, so every pointer in it is null until a start function fills it.
// The null checks in the other functions rely on this.
KX_InputDevices& KX_Input(void) {
  static KX_InputDevices devices;
  return devices;
}

uint8_t* KX_Getkbdon(void) { return kbdon; }
KX_MouseState* KX_GetMouseInfo(void) { return &mouse; }
KX_JoystickState* KX_GetJoystickInfo(void) { return Joystick; }
int32_t* KX_GetNumJoysticksAvailable(void) { return &NumJoysticksAvailable; }
KX_InputGlobalsRecord* KX_GetInputGlobals(void) { return &KX_InputGlobals; }

// Call this after the devices and the interface are released, since their code lives in the
// library. The cleared handle makes a second call harmless and lets StartDirectInput load it
// again.
void KX_FreeDirectInputLibrary(void) {
  KX_InputDevices& in = KX_Input();
  if (in.Library) {
    FreeLibrary(in.Library);
    in.Library = nullptr;
  }
}

// ---- mouse ------------------------------------------------------------------------

int32_t minit(void) {
  if (!StartDirectInput()) return 0;
  KX_InputDevices& in = KX_Input();
  // A repeated minit lets go of the earlier device before CreateDevice overwrites the pointer.
  KX_ReleaseInput(in.Mouse);
  HRESULT hr = in.DirectInput->CreateDevice(GUID_SysMouse, &in.Mouse, nullptr);
  if (FAILED(hr)) {
    in.Mouse = nullptr;
    InputFailure("Unable to Create DirectInput Mouse Device", KX_getErrorString(hr));
    return 0;
  }
  if (FAILED(in.Mouse->SetDataFormat(&c_dfDIMouse))) {
    InputFailure("Unable to Set Mouse Format", " ");
    return 0;
  }
  if (FAILED(in.Mouse->SetCooperativeLevel(KX_Globals.GameWindow, CooperativeLevel()))) {
    InputFailure("Unable to Set Cooperative Level Mouse", " ");
    return 0;
  }
  // The start values put the pointer at the middle of a 640 x 480 screen: x runs 0..639 and starts
  // at 320, y runs 0..479 and starts at 240. The mouse is not acquired here; KX_MouseSyncAcquire
  // does that while AppActive is set.
  msetbounds(0, 0, kStartMaxX, kStartMaxY);
  msetxy(kStartX, kStartY);
  mouse.Wheel = 0;
  mouse.Buttons = 0;
  return 1;
}

// This also gives up the interface shared with the keyboard and joysticks. Its pointer is cleared,
// so a later uninstallkbd does not release it twice.
void mdeinit(void) {
  KX_InputDevices& in = KX_Input();
  KX_ReleaseInput(in.Mouse);
  KX_ReleaseInput(in.DirectInput);
}

// Both limits are inclusive. A pointer already outside them is moved only at the next
// KX_ReadMouse.
void msetbounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  KX_InputGlobals.MouseMinX = minX;
  KX_InputGlobals.MouseMinY = minY;
  KX_InputGlobals.MouseMaxX = maxX;
  KX_InputGlobals.MouseMaxY = maxY;
}

void msetxy(int32_t x, int32_t y) {
  mouse.X = int16_t(x);
  mouse.Y = int16_t(y);
}

// Waits until no button is held. UpdateMessages reads the mouse again on each round, which is what
// lets the loop end.
void noclick(void) {
  while (mouse.Buttons != 0) UpdateMessages();
}

void KX_ReadMouse(void) {
  KX_InputDevices& in = KX_Input();
  if (KX_Globals.AppActive && in.Mouse) {
    DIMOUSESTATE st;
    if (SUCCEEDED(in.Mouse->GetDeviceState(sizeof st, &st))) {
      // With this data format the device reports movement since the last read, so the deltas are
      // added to the running position and wheel count.
      mouse.Wheel = int16_t(mouse.Wheel + st.lZ);
      mouse.X = int16_t(mouse.X + st.lX);
      mouse.Y = int16_t(mouse.Y + st.lY);
      // The high bit of each button byte means pressed. Left and middle held together give 1 | 4 =
      // 5.
      mouse.Buttons = int16_t((st.rgbButtons[0] & 0x80 ? 1 : 0) | (st.rgbButtons[1] & 0x80 ? 2 : 0) |
                              (st.rgbButtons[2] & 0x80 ? 4 : 0));
    }
  }
  const KX_InputGlobalsRecord& g = KX_InputGlobals;
  // Clamping runs even when nothing was read, so new bounds or an msetxy position take effect in
  // the background too. The inner max keeps the upper limit from falling below the lower, which
  // std::clamp requires: with limits 10 and 5 the pointer is pinned to 10.
  mouse.X = int16_t(std::clamp<int32_t>(mouse.X, g.MouseMinX, std::max(g.MouseMinX, g.MouseMaxX)));
  mouse.Y = int16_t(std::clamp<int32_t>(mouse.Y, g.MouseMinY, std::max(g.MouseMinY, g.MouseMaxY)));
}

// The results are ignored: if acquiring fails, GetDeviceState fails as well and KX_ReadMouse keeps
// the last buttons and position.
void KX_MouseSyncAcquire(HWND) {
  KX_InputDevices& in = KX_Input();
  if (!in.Mouse) return;
  if (KX_Globals.AppActive) {
    in.Mouse->Acquire();
  } else {
    in.Mouse->Unacquire();
  }
}

// ---- keyboard ---------------------------------------------------------------------

int32_t installkbd(void) {
  if (!StartDirectInput()) return 0;
  KX_InputDevices& in = KX_Input();
  KX_ReleaseInput(in.Keyboard);
  HRESULT hr = in.DirectInput->CreateDevice(GUID_SysKeyboard, &in.Keyboard, nullptr);
  if (FAILED(hr)) {
    in.Keyboard = nullptr;
    InputFailure("Unable to Create DirectInput Keyboard Device", KX_getErrorString(hr));
    return 0;
  }
  hr = in.Keyboard->SetDataFormat(&c_dfDIKeyboard);
  if (FAILED(hr)) {
    InputFailure("Unable to Set Keyboard Format", KX_getErrorString(hr));
    return 0;
  }
  if (FAILED(in.Keyboard->SetCooperativeLevel(KX_Globals.GameWindow, CooperativeLevel()))) {
    InputFailure("Unable to Set Keyboard Cooperative Level Keyboard", " ");
    return 0;
  }
  // A refused acquire does not fail the installation. The flag records it, and
  // KX_KeyboardSyncAcquire can try again later.
  KX_InputGlobals.KeyboardAcquired = SUCCEEDED(in.Keyboard->Acquire()) ? 1 : 0;
  return 1;
}

void uninstallkbd(void) {
  KX_InputDevices& in = KX_Input();
  if (in.Keyboard && KX_InputGlobals.KeyboardAcquired) in.Keyboard->Unacquire();
  KX_InputGlobals.KeyboardAcquired = 0;
  // The mouse is only unacquired here; its device stays until mdeinit or the next minit releases
  // it.
  if (in.Mouse) in.Mouse->Unacquire();
  KX_ReleaseInput(in.Keyboard);
  KX_ReleaseInput(in.DirectInput);
}

void KX_ReadKeyboard(void) {
  KX_InputDevices& in = KX_Input();
  RECT client;
  // With an empty client area, as in a minimised window, the keys are not read and kbdon keeps its
  // last contents.
  if (!in.Keyboard || !GetClientRect(KX_Globals.GameWindow, &client) || IsRectEmpty(&client)) return;
  if (in.Keyboard->GetDeviceState(sizeof kbdon, kbdon) == DIERR_INPUTLOST) {
    // This frame's keys are lost; the next read has them again.
    KX_InputGlobals.KeyboardAcquired = 0;
    if (SUCCEEDED(in.Keyboard->Acquire())) KX_InputGlobals.KeyboardAcquired = 1;
  }
}

// Returns 1 whenever a keyboard device exists, even if acquiring it failed; KeyboardAcquired holds
// the actual outcome. Unlike the mouse, it does not look at AppActive.
int32_t KX_KeyboardSyncAcquire(void) {
  KX_InputDevices& in = KX_Input();
  if (!in.Keyboard) {
    KX_InputGlobals.KeyboardAcquired = 0;
    return 0;
  }
  KX_InputGlobals.KeyboardAcquired = SUCCEEDED(in.Keyboard->Acquire()) ? 1 : 0;
  return 1;
}

// ---- the frame's input step ------------------------------------------------------

void UpdateMessages(void) {
  // The devices are read before the messages are dispatched, so an activation handled below
  // affects the reads of the next call.
  KX_ReadMouse();
  KX_ReadKeyboard();
  KX_ReadJoystick();
  // While the program is in the background this does not return: the game
  // stands still until a message activates it again.
  do {
    MSG msg;
    // Drains the whole queue before AppActive is tested; the window procedure's event handlers
    // change that flag during dispatch.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  } while (!KX_Globals.AppActive);
}
