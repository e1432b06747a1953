// Joysticks: the first two attached game controllers, read with their x and
// y axes in -1000..1000 and 32 buttons.
#include <cstring>

#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_InputInternal.h"
#include "KX_Log.h"

namespace {

constexpr int32_t kMaxJoysticks = 2;
constexpr LONG kAxisMin = -1000;
constexpr LONG kAxisMax = 1000;

// Runs once per attached controller and fills the next free slot. A device that cannot be created
// leaves the count alone, so the next controller tries the same slot; once both are taken, the
// rest are passed over.
BOOL CALLBACK TakeJoystick(LPCDIDEVICEINSTANCEA instance, LPVOID) {
  KX_InputDevices& in = KX_Input();
  if (NumJoysticksAvailable < kMaxJoysticks &&
      SUCCEEDED(in.DirectInput->CreateDevice(instance->guidInstance, &in.Joysticks[NumJoysticksAvailable], nullptr)))
    ++NumJoysticksAvailable;
  return DIENUM_CONTINUE;
}

// The axis is named by its byte offset in DIJOYSTATE, so the data format has to be set before this
// is called.
HRESULT SetAxisRange(IDirectInputDevice8A* device, DWORD axis) {
  DIPROPRANGE range;
  range.diph.dwSize = sizeof range;
  range.diph.dwHeaderSize = sizeof range.diph;
  range.diph.dwObj = axis;
  range.diph.dwHow = DIPH_BYOFFSET;
  range.lMin = kAxisMin;
  range.lMax = kAxisMax;
  return device->SetProperty(DIPROP_RANGE, &range.diph);
}

// Polls and reads one joystick; the state starts zeroed for every attempt,
// so a read that fails leaves a centred stick and no buttons.
HRESULT ReadState(IDirectInputDevice8A* device, DIJOYSTATE* st) {
  std::memset(st, 0, sizeof *st);
  device->Poll();
  return device->GetDeviceState(sizeof *st, st);
}

}  // namespace

int32_t joyinit(void) {
  KX_InputDevices& in = KX_Input();
  // An interface made by the mouse or keyboard start is reused.
  if (!in.DirectInput) {
    const HRESULT hr = DirectInput8Create(KX_Globals.Module, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                          reinterpret_cast<LPVOID*>(&in.DirectInput), nullptr);
    if (FAILED(hr)) {
      in.DirectInput = nullptr;
      MessageBoxA(nullptr, "Unable to Create DirectInput object", " ", MB_OK);
      return 0;
    }
  }
  // Old devices go before the count returns to 0, because TakeJoystick uses the count as the index
  // of the slot it overwrites.
  for (auto& joystick : in.Joysticks) KX_ReleaseInput(joystick);
  NumJoysticksAvailable = 0;
  if (FAILED(in.DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, TakeJoystick, nullptr, DIEDFL_ATTACHEDONLY)) ||
      NumJoysticksAvailable == 0)
    return 0;
  for (int32_t i = 0; i < NumJoysticksAvailable; ++i) {
    IDirectInputDevice8A* device = in.Joysticks[i];
    // The first step that fails ends the setup with 0, while the devices found and their count
    // stay in place.
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick)) ||
        FAILED(device->SetCooperativeLevel(KX_Globals.GameWindow, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)) ||
        FAILED(device->Acquire()) || FAILED(SetAxisRange(device, DIJOFS_X)) ||
        FAILED(SetAxisRange(device, DIJOFS_Y)))
      return 0;
  }
  return 1;
}

// The count is left as it was; KX_ReadJoystick then meets null devices and zeroes their records.
void joydeinit(void) {
  KX_InputDevices& in = KX_Input();
  KX_ReleaseInput(in.DirectInput);
  for (auto& joystick : in.Joysticks) KX_ReleaseInput(joystick);
}

void KX_ReadJoystick(void) {
  KX_InputDevices& in = KX_Input();
  for (int32_t i = 0; i < NumJoysticksAvailable && i < kMaxJoysticks; ++i) {
    KX_JoystickState& out = Joystick[i];
    IDirectInputDevice8A* device = in.Joysticks[i];
    if (!device) {
      std::memset(&out, 0, sizeof out);
      continue;
    }
    DIJOYSTATE st;
    HRESULT hr;
    // Lost input gets one new acquire and a second read, and only E_PENDING repeats the loop. Any
    // other failure falls through with the zeroed state, so the stick reads as centred.
    do {
      hr = ReadState(device, &st);
      if (hr == DIERR_INPUTLOST) {
        device->Acquire();
        hr = ReadState(device, &st);
      }
    } while (hr == E_PENDING);
    out.X = st.lX;
    out.Y = st.lY;
    for (int b = 0; b < 32; ++b) out.Buttons[b] = st.rgbButtons[b];
  }
}

void KX_JoystickSyncAcquire(void) {
  // Walks both slots whatever the count says, skipping empty ones. A stick that cannot be acquired
  // again reads as zeros.
  for (IDirectInputDevice8A* device : KX_Input().Joysticks) {
    if (!device) continue;
    if (KX_Globals.AppActive) {
      device->Acquire();
    } else {
      device->Unacquire();
    }
  }
}
