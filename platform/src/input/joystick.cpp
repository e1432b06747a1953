// A joystick's immediate state from its SDL joystick: axes mapped linearly
// into each axis's range, hats as points of view, buttons as 0x80 bytes.
#include <algorithm>
#include <cstring>

#include "input_internal.h"

namespace kxp::input {
namespace {

constexpr int kSdlAxisMin = -32768;
constexpr int kSdlAxisSpan = 65535;  // -32768 .. 32767
constexpr DWORD kPovCentred = 0xFFFFFFFF;
constexpr int kMaxButtons = 32;
constexpr int kMaxPovs = 4;

// An SDL axis value in min..max, rounded to the nearest step.
LONG MapAxis(Sint16 v, LONG min, LONG max) {
  long long span = static_cast<long long>(max) - min;
  long long offset = static_cast<long long>(v) - kSdlAxisMin;
  return static_cast<LONG>(min + (offset * span + kSdlAxisSpan / 2) / kSdlAxisSpan);
}

// A hat position in hundredths of a degree clockwise from north.
DWORD PovOf(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

}  // namespace

void Device::FillJoystick(DIJOYSTATE* st) const {
  std::memset(st, 0, sizeof(*st));
  // Axes the joystick does not have read 0, as its buttons do.
  LONG* axes[] = {&st->lX, &st->lY, &st->lZ, &st->lRx, &st->lRy, &st->lRz, &st->rglSlider[0], &st->rglSlider[1]};
  int numAxes = std::min<int>(SDL_JoystickNumAxes(joystick_), std::size(axes));
  for (int i = 0; i < numAxes; ++i) *axes[i] = MapAxis(SDL_JoystickGetAxis(joystick_, i), rangeMin_[i], rangeMax_[i]);
  for (int i = 0; i < kMaxPovs; ++i)
    st->rgdwPOV[i] = i < SDL_JoystickNumHats(joystick_) ? PovOf(SDL_JoystickGetHat(joystick_, i)) : kPovCentred;
  int numButtons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
  for (int i = 0; i < numButtons; ++i) st->rgbButtons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
}

}  // namespace kxp::input
