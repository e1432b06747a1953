// IDirectInputDevice8A: data format, cooperation, acquisition and the
// immediate state of the keyboard, the mouse and joysticks.
#include <algorithm>
#include <cstring>

#include "input_internal.h"
#include "window/sdl_seam.h"
#include "windows.h"

namespace kxp::input {
namespace {

// Runs one input device from creation to its state reads. A caller sets a data format, which
// Acquire requires, and usually a cooperative level, then acquires the device and calls
// GetDeviceState. Keyboard and mouse reads copy the tables in the shared State, which pumping
// events keeps current, while joysticks are read through their SDL handle. Losing the front drops
// the acquisition and leaves lostPending_ set, so that the next read can report the loss before
// the program acquires again.
constexpr int kAxisSlots = 8;  // X, Y, Z, Rx, Ry, Rz and two sliders
constexpr LONG kDefaultRangeMax = 65535;

// The state size SetDataFormat demands for each kind; zero would mean a kind outside the enum.
DWORD FormatSizeOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Keyboard: return 256;
    case DeviceKind::Mouse: return sizeof(DIMOUSESTATE);
    case DeviceKind::Joystick: return sizeof(DIJOYSTATE);
  }
  return 0;
}

}  // namespace

Device* CreateDevice(DeviceKind kind, SDL_JoystickID joystickId) {
  SDL_Joystick* joystick = nullptr;
  if (kind == DeviceKind::Joystick) {
    // SDL opens joysticks by list index, while callers hold the instance id, so the index is
    // looked up first.
    for (int i = 0; i < SDL_NumJoysticks() && !joystick; ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == joystickId) joystick = SDL_JoystickOpen(i);
    if (!joystick) return nullptr;
  }
  auto* d = new Device(kind, joystick);
  // The list holds a plain pointer without a reference; the destructor takes it out again.
  Input().devices.push_back(d);
  return d;
}

Device::Device(DeviceKind kind, SDL_Joystick* joystick) : kind_(kind), joystick_(joystick) {
  std::fill(rangeMin_, rangeMin_ + kAxisSlots, 0);
  std::fill(rangeMax_, rangeMax_ + kAxisSlots, kDefaultRangeMax);
}

Device::~Device() {
  // Done while the members are still valid, so an exclusive mouse held at the last release gives
  // up SDL's relative mode.
  Unacquire();
  auto& list = Input().devices;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (joystick_) SDL_JoystickClose(joystick_);
}

bool Device::Attached() const { return kind_ != DeviceKind::Joystick || SDL_JoystickGetAttached(joystick_); }

HRESULT Device::GetCapabilities(LPDIDEVCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  std::memset(caps, 0, sizeof(*caps));
  caps->dwSize = sizeof(DIDEVCAPS);
  caps->dwFlags = Attached() ? DIDC_ATTACHED : 0;
  switch (kind_) {
    case DeviceKind::Keyboard:
      caps->dwDevType = DI8DEVTYPE_KEYBOARD;
      caps->dwButtons = 256;
      break;
    case DeviceKind::Mouse:
      caps->dwDevType = DI8DEVTYPE_MOUSE;
      caps->dwAxes = 3;
      caps->dwButtons = 3;
      break;
    case DeviceKind::Joystick:
      caps->dwDevType = DI8DEVTYPE_JOYSTICK;
      caps->dwFlags |= DIDC_POLLEDDEVICE;
      // SDL returns a negative count on error, hence the lower bound. The upper bounds are what
      // DIJOYSTATE can hold: a stick with 10 axes reports 8.
      caps->dwAxes = static_cast<DWORD>(std::clamp(SDL_JoystickNumAxes(joystick_), 0, kAxisSlots));
      caps->dwButtons = static_cast<DWORD>(std::clamp(SDL_JoystickNumButtons(joystick_), 0, 32));
      caps->dwPOVs = static_cast<DWORD>(std::clamp(SDL_JoystickNumHats(joystick_), 0, 4));
      break;
  }
  return DI_OK;
}

// The axis slot a property header names: by offset into DIJOYSTATE. -1 for
// the whole device, -2 for anything else.
int Device::AxisSlot(const DIPROPHEADER& h) const {
  if (h.dwHow == DIPH_DEVICE) return h.dwObj == 0 ? -1 : -2;
  if (h.dwHow != DIPH_BYOFFSET || kind_ != DeviceKind::Joystick) return -2;
  // With a 4-byte LONG, offset 8 is slot 2 (Z), while 6 falls inside an axis and 32 is past the
  // last slider.
  if (h.dwObj % sizeof(LONG) != 0 || h.dwObj >= kAxisSlots * sizeof(LONG)) return -2;
  return static_cast<int>(h.dwObj / sizeof(LONG));
}

HRESULT Device::GetProperty(REFGUID prop, LPDIPROPHEADER header) {
  if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  // The property is recognised by the address of the reference, so a copy of the GUID with equal
  // bytes does not match.
  if (&prop != &DIPROP_RANGE) return DIERR_UNSUPPORTED;
  if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
  int slot = AxisSlot(*header);
  // Refuses -1 as well as -2: a range is read from one axis, never from the whole device.
  if (slot < 0) return DIERR_OBJECTNOTFOUND;
  auto* range = reinterpret_cast<DIPROPRANGE*>(header);
  range->lMin = rangeMin_[slot];
  range->lMax = rangeMax_[slot];
  return DI_OK;
}

HRESULT Device::SetProperty(REFGUID prop, LPCDIPROPHEADER header) {
  if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (&prop != &DIPROP_RANGE) return DIERR_UNSUPPORTED;
  if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
  if (HRESULT hr = TakeFailure("SetProperty"); FAILED(hr)) return hr;
  const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
  if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
  int slot = AxisSlot(*header);
  // Must come before the widening below, which takes any negative slot as the whole device.
  if (slot == -2) return DIERR_OBJECTNOTFOUND;
  if (kind_ != DeviceKind::Joystick) return DIERR_UNSUPPORTED;
  // Slot -1 sets all eight axes, 0 to 7; slot 2 sets just that one.
  int first = slot < 0 ? 0 : slot, last = slot < 0 ? kAxisSlots - 1 : slot;
  for (int i = first; i <= last; ++i) {
    rangeMin_[i] = range->lMin;
    rangeMax_[i] = range->lMax;
  }
  return DI_OK;
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format) {
  if (!format || format->dwSize != sizeof(DIDATAFORMAT)) return DIERR_INVALIDPARAM;
  if (acquired_) return DIERR_ACQUIRED;
  if (HRESULT hr = TakeFailure("SetDataFormat"); FAILED(hr)) return hr;
  if (format->dwDataSize != FormatSizeOf(kind_)) return DIERR_INVALIDPARAM;
  // Only the pointer is kept and GetDeviceState reads through it, so the format must outlive its
  // use by this device.
  format_ = format;
  return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags) {
  bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
  bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
  // Exactly one flag of each pair is required; neither or both is an error.
  if (exclusive == nonExclusive || fore == back) return DIERR_INVALIDPARAM;
  if (!IsWindow(window)) return DIERR_INVALIDPARAM;
  if (acquired_) return DIERR_ACQUIRED;
  if (HRESULT hr = TakeFailure("SetCooperativeLevel"); FAILED(hr)) return hr;
  window_ = window;
  cooperation_ = flags;
  return DI_OK;
}

HRESULT Device::Acquire() {
  if (!format_) return DIERR_INVALIDPARAM;
  if (acquired_) return DI_NOEFFECT;
  if (HRESULT hr = TakeFailure("Acquire"); FAILED(hr)) return hr;
  if (foreground() && !InFront(window_)) return DIERR_OTHERAPPHASPRIO;
  if (!Attached()) return DIERR_UNPLUGGED;
  acquired_ = true;
  // A new acquisition cancels a loss that was not yet reported.
  lostPending_ = false;
  if (kind_ == DeviceKind::Mouse) {
    // Relative motion counts from the acquisition on.
    State& s = Input();
    s.mouseDx = s.mouseDy = s.mouseDz = 0;
    if (cooperation_ & DISCL_EXCLUSIVE) SDL_SetRelativeMouseMode(SDL_TRUE);
  }
  return DI_OK;
}

HRESULT Device::Unacquire() {
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  // A press the program gave up the device over is not shown later.
  ForgetPresses();
  if (kind_ == DeviceKind::Mouse && (cooperation_ & DISCL_EXCLUSIVE)) SDL_SetRelativeMouseMode(SDL_FALSE);
  return DI_OK;
}

void Device::NotePress(int index) {
  // 0x80 is the bit that marks a key or button as down, so reads can OR this table onto the
  // current state.
  if (index >= 0 && index < static_cast<int>(sizeof(pressed_))) pressed_[index] = 0x80;
}

void Device::ForgetPresses() { std::memset(pressed_, 0, sizeof(pressed_)); }

void Device::LoseAcquisition() {
  if (!acquired_) return;
  // Unacquire comes first and the flag after it. A device that was not acquired has returned
  // already, so it gets no loss to report.
  Unacquire();
  lostPending_ = true;
}

HRESULT Device::Poll() {
  // The flag stays set here, so GetDeviceState still reports the loss after a Poll has.
  if (lostPending_) return DIERR_INPUTLOST;
  if (!acquired_) return DIERR_NOTACQUIRED;
  if (kind_ != DeviceKind::Joystick) return DI_NOEFFECT;
  // SDL updates its joysticks when the system is asked for events; without
  // the video subsystem nobody asks, so the joysticks are updated here.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    PumpEvents();
  } else {
    SDL_JoystickUpdate();
  }
  return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data) {
  if (!data || !format_ || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
  // Pumping comes before the acquisition checks because an activation change among the events can
  // take the device away.
  PumpEvents();
  HRESULT scripted = DI_OK;
  if (!script_.empty()) {
    scripted = script_.front();
    script_.pop_front();
    // A scripted loss drops the acquisition for real. This call reports it, so the pending flag is
    // cleared to keep it from being reported twice.
    if (scripted == DIERR_INPUTLOST) {
      Unacquire();
      lostPending_ = false;
    }
    if (FAILED(scripted)) return scripted;
  }
  // Reported once; until the device is acquired again, later reads get DIERR_NOTACQUIRED.
  if (lostPending_) {
    lostPending_ = false;
    return DIERR_INPUTLOST;
  }
  if (!acquired_) return DIERR_NOTACQUIRED;
  if (!Attached()) {
    Unacquire();
    return DIERR_INPUTLOST;
  }
  // A key or button pressed since the last read reads down even when it was
  // released before this one: a tap's press and release arrive together.
  State& s = Input();
  switch (kind_) {
    case DeviceKind::Keyboard: {
      auto* keys = static_cast<BYTE*>(data);
      for (size_t k = 0; k < sizeof(s.keys); ++k) keys[k] = s.keys[k] | pressed_[k];
      break;
    }
    case DeviceKind::Mouse: {
      auto* st = static_cast<DIMOUSESTATE*>(data);
      st->lX = s.mouseDx;
      st->lY = s.mouseDy;
      st->lZ = s.mouseDz;
      for (size_t b = 0; b < sizeof(st->rgbButtons); ++b) st->rgbButtons[b] = s.mouseButtons[b] | pressed_[b];
      // Motion is handed over once: a second read with no movement in between gives zeros.
      s.mouseDx = s.mouseDy = s.mouseDz = 0;
      break;
    }
    case DeviceKind::Joystick:
      FillJoystick(static_cast<DIJOYSTATE*>(data));
      break;
  }
  ForgetPresses();
  // DI_OK, or a scripted success code, which is returned with the state filled in as usual.
  return scripted;
}

// Buffered data is not kept: the engine reads immediate state only.
HRESULT Device::GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) { return DIERR_UNSUPPORTED; }

// Event notification is not offered: reads are immediate.
HRESULT Device::SetEventNotification(HANDLE) { return DIERR_UNSUPPORTED; }

HRESULT Device::GetDeviceInfo(LPDIDEVICEINSTANCEA instance) {
  if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
  DescribeDevice(kind_, joystick_ ? SDL_JoystickInstanceID(joystick_) : -1, instance);
  return DI_OK;
}

}  // namespace kxp::input
