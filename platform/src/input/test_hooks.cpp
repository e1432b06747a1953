// The tests' hooks (kxp/input_test.h): input goes in through SDL's own event
// queue and virtual joysticks, so the layer's real paths run.
#include <algorithm>
#include <array>
#include <cstring>

#include "input_internal.h"
#include "window/sdl_seam.h"
#include "windows.h"

namespace kxp::inputtest {
namespace {

using input::Input;

// Keyboard and mouse hooks build an SDL event carrying the active window's id and queue it, so the
// input tables change only once the event is pumped and reaches Feed. Joystick hooks set a virtual
// joystick's state and update it at once. Joysticks opened here stay in Input().testJoysticks and
// are found by instance id until detached. Devices are addressed by kind and position in
// Input().devices.
Uint32 ActiveSdlWindowId() {
  SDL_Window* w = SdlWindowOf(GetActiveWindow());
  return w ? SDL_GetWindowID(w) : 0;
}

// SDL_PushEvent copies the event, so callers can pass a local. Without video the event is dropped.
void Push(SDL_Event& e) {
  if (!EnsureVideo()) return;
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

SDL_Joystick* TestJoystick(int id) {
  for (SDL_Joystick* j : Input().testJoysticks)
    if (SDL_JoystickInstanceID(j) == id) return j;
  return nullptr;
}

input::Device* NthDevice(DeviceKind kind, int index) {
  // The index counts down only on devices of the wanted kind: with a keyboard and two mice listed
  // in that order, Mouse and 1 give the third entry.
  for (input::Device* d : Input().devices)
    if (d->kind() == kind && index-- == 0) return d;
  return nullptr;
}

// The SDL scan code of each DIK code; 0 for none.
const std::array<SDL_Scancode, 256>& ScancodesByDik() {
  static const std::array<SDL_Scancode, 256> table = [] {
    std::array<SDL_Scancode, 256> t{};
    // Counting down lets the lowest scan code win when several share a DIK code, since it is
    // written last.
    for (int sc = SDL_NUM_SCANCODES - 1; sc > 0; --sc)
      if (int dik = input::DikOfScancode(sc)) t[dik] = static_cast<SDL_Scancode>(sc);
    return t;
  }();
  return table;
}

}  // namespace

void SetKey(int dik, bool down) {
  if (dik <= 0 || dik > 255) return;
  if (SDL_Scancode sc = ScancodesByDik()[dik]) {
    // Zeroed, so repeat stays 0; Feed ignores key events marked as repeats.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = ActiveSdlWindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    Push(e);
  }
}

void MoveMouse(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = ActiveSdlWindowId();
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  Push(e);
}

void SetMouseButton(int button, bool down) {
  // In the order of ButtonIndex, so button 1 goes out as the right button and Feed stores it at
  // index 1 again.
  static constexpr Uint8 kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  if (button < 0 || button > 2) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = ActiveSdlWindowId();
  e.button.button = kSdlButtons[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  // Where the pointer stands, as a person's click: the window's messages
  // then come at that point.
  POINT p{0, 0};
  GetCursorPos(&p);
  ScreenToClient(GetActiveWindow(), &p);
  e.button.x = p.x;
  e.button.y = p.y;
  Push(e);
}

void TurnWheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = ActiveSdlWindowId();
  // Feed multiplies by 120, so 2 notches add 240 to mouseDz.
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(e);
}

int AttachJoystick(int axes, int buttons, int hats) {
  if (!input::EnsureJoysticks()) return -1;
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
  if (index < 0) return -1;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) return -1;
  Input().testJoysticks.push_back(j);
  // The instance id stays with the joystick, while the device index can shift as others come and
  // go.
  return SDL_JoystickInstanceID(j);
}

void SetJoystickAxis(int joystick, int axis, int value) {
  if (SDL_Joystick* j = TestJoystick(joystick)) {
    // Clamped before narrowing: 40000 becomes 32767 instead of wrapping to -25536.
    SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
    SDL_JoystickUpdate();  // as a real stick's report would arrive
  }
}

void SetJoystickButton(int joystick, int button, bool down) {
  if (SDL_Joystick* j = TestJoystick(joystick)) {
    SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0);
    // SDL passes a virtual joystick's new values on only in an update; before it, FillJoystick
    // would still read the old ones.
    SDL_JoystickUpdate();
  }
}

void SetJoystickHat(int joystick, int hat, int sdlHatValue) {
  if (SDL_Joystick* j = TestJoystick(joystick)) {
    SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(sdlHatValue));
    SDL_JoystickUpdate();
  }
}

void DetachJoystick(int joystick) {
  auto& list = Input().testJoysticks;
  SDL_Joystick* j = TestJoystick(joystick);
  if (!j) return;
  // Detaching takes a device index, so the current one is looked up by instance id.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == joystick) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  // Unlisted before it is closed, so TestJoystick never queries a closed joystick.
  list.erase(std::remove(list.begin(), list.end(), j), list.end());
  SDL_JoystickClose(j);
}

void ScriptResults(DeviceKind kind, int index, const std::vector<HRESULT>& results) {
  if (input::Device* d = NthDevice(kind, index)) d->script().insert(d->script().end(), results.begin(), results.end());
}

// Results queue up per method and TakeFailure takes one per call, so DI_OK followed by an error
// lets one call through and fails the next.
void FailNextCall(const char* method, HRESULT result) { Input().failures[method].push_back(result); }

bool DeviceExists(DeviceKind kind, int index) { return NthDevice(kind, index) != nullptr; }

bool Acquired(DeviceKind kind, int index) {
  input::Device* d = NthDevice(kind, index);
  return d && d->acquired();
}

bool RelativeMouse() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

// The loop ends because each detach shortens the list. Devices stay in place and keep their
// acquisition; only their scripts and noted presses are cleared.
void ResetInput() {
  input::State& s = Input();
  while (!s.testJoysticks.empty()) DetachJoystick(SDL_JoystickInstanceID(s.testJoysticks.back()));
  for (input::Device* d : s.devices) {
    d->script().clear();
    d->ForgetPresses();
  }
  s.failures.clear();
  std::memset(s.keys, 0, sizeof(s.keys));
  std::memset(s.mouseButtons, 0, sizeof(s.mouseButtons));
  s.mouseDx = s.mouseDy = s.mouseDz = 0;
}

}  // namespace kxp::inputtest
