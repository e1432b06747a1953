// Inside the DirectInput 8 layer ("dinput8.dll", dinput.h).
//
// Stands in for: IDirectInput8A (CreateDevice, EnumDevices) and
// IDirectInputDevice8A in immediate mode (SetDataFormat with the three
// standard formats, SetCooperativeLevel, SetProperty/GetProperty DIPROP_RANGE,
// Acquire/Unacquire, Poll, GetDeviceState) for the system keyboard, the
// system mouse and attached joysticks.
// Backed by: SDL2. The keyboard and the mouse are tables kept here and fed by
// the window layer's pump of SDL events (a listener, window/sdl_seam.h), so
// a device read drains SDL's queue through the message queue
// (kxp::PumpEvents) and never polls SDL itself. Joysticks are SDL joysticks.
// Not covered yet: buffered data (GetDeviceData), event notification, force
// feedback, action maps, DIMOUSESTATE2, the control panel.
// Tests look inside through kxp/input_test.h: keys, mouse and wheel pushed as
// SDL events, SDL virtual joysticks, scripted results of the next reads,
// acquisition read back, an activation after n pump rounds.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "dinput.h"
#include "kxp/input_test.h"

namespace kxp::input {

using kxp::inputtest::DeviceKind;

class Device;

// The whole layer's state, one per process.
struct State {
  BYTE keys[256] = {};        // by DIK code, 0x80 while held
  LONG mouseDx = 0;           // relative motion and wheel since the last read
  LONG mouseDy = 0;
  LONG mouseDz = 0;
  BYTE mouseButtons[4] = {};  // left, right, middle, fourth
  std::vector<Device*> devices;  // live devices, in creation order
  bool joysticksUp = false;
  std::vector<SDL_Joystick*> testJoysticks;  // handles the tests' hooks hold
  std::map<std::string, std::deque<HRESULT>> failures;  // a test's next failures by method
};
State& Input();
// The failure a test queued for the next call of a method, or DI_OK.
HRESULT TakeFailure(const char* method);

// --- what the window layer calls ---

// Every SDL event the message queue translates passes here first. A key or
// button that goes down is also noted with each device of its kind.
void Feed(const SDL_Event& e);
// Activation changed: foreground devices whose window is no longer in front
// lose acquisition, and keys and buttons held or pressed read as released.
void FrontChanged();

// The DIK code of an SDL scan code; 0 when none.
int DikOfScancode(int sdlScancode);
// Whether a window has the program's front: the active window of the active
// program, not minimised. Foreground devices are acquired only then.
bool InFront(HWND window);

// --- devices ---

// Starts SDL's joystick subsystem once; false when it cannot start.
bool EnsureJoysticks();
// The instance GUID of the SDL joystick with this instance id, and back.
GUID JoystickInstanceGuid(SDL_JoystickID id);
bool JoystickIdOfGuid(const GUID& guid, SDL_JoystickID* id);

// Creates a device (reference count 1) of a kind; joystickId for joysticks.
// Null when the joystick is gone.
Device* CreateDevice(DeviceKind kind, SDL_JoystickID joystickId);

class Device final : public com::UnknownOf<IDirectInputDevice8A, IID_IDirectInputDevice8A> {
 public:
  Device(DeviceKind kind, SDL_Joystick* joystick);

  HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) override;
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID prop, LPDIPROPHEADER header) override;
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID prop, LPCDIPROPHEADER header) override;
  HRESULT STDMETHODCALLTYPE Acquire() override;
  HRESULT STDMETHODCALLTYPE Unacquire() override;
  HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD count,
                                          DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE event) override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
  HRESULT STDMETHODCALLTYPE Poll() override;

  DeviceKind kind() const { return kind_; }
  bool acquired() const { return acquired_; }
  bool foreground() const { return (cooperation_ & DISCL_FOREGROUND) != 0; }
  HWND window() const { return window_; }
  // The window lost the front: acquisition goes, the next read reports it.
  void LoseAcquisition();
  // A key (by DIK code) or mouse button went down: this device's next read
  // shows it down even when it was released before that read.
  void NotePress(int index);
  void ForgetPresses();
  std::deque<HRESULT>& script() { return script_; }

 private:
  ~Device() override;
  bool Attached() const;
  void FillJoystick(DIJOYSTATE* st) const;
  int AxisSlot(const DIPROPHEADER& h) const;

  DeviceKind kind_;
  SDL_Joystick* joystick_;
  const DIDATAFORMAT* format_ = nullptr;
  HWND window_ = nullptr;
  DWORD cooperation_ = 0;
  bool acquired_ = false;
  bool lostPending_ = false;  // the next read reports DIERR_INPUTLOST
  LONG rangeMin_[8];          // X, Y, Z, Rx, Ry, Rz, two sliders
  LONG rangeMax_[8];
  std::deque<HRESULT> script_;  // a test's next results of GetDeviceState
  BYTE pressed_[256] = {};      // keys or buttons pressed since the last read
};

// A new DirectInput interface (reference count 1).
IDirectInput8A* CreateDirectInput();

// The device record of a DIDEVICEINSTANCEA for a keyboard, mouse or joystick.
void DescribeDevice(DeviceKind kind, SDL_JoystickID joystickId, DIDEVICEINSTANCEA* out);

}  // namespace kxp::input
