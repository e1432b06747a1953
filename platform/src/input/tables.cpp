// The keyboard and mouse tables behind the system devices, fed by the window
// layer's translation of SDL events, and the loss of the front.
#include <cstring>

#include "input_internal.h"
#include "window/key_codes.h"
#include "windows.h"

namespace kxp::input {
namespace {

constexpr int kExtendedDik = 0x80;  // DirectInput codes extended keys in the high bit
constexpr LONG kWheelNotch = 120;

int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

// A press reaches every device of its kind, each of which shows it once.
void NoteWithEachDevice(DeviceKind kind, int index) {
  for (Device* d : Input().devices)
    if (d->kind() == kind) d->NotePress(index);
}

}  // namespace

int DikOfScancode(int sdlScancode) {
  int scan = ScanCodeOfScancode(sdlScancode);
  if (!scan) return 0;
  return (scan & kScanCodeMask) | ((scan & kExtendedScan) ? kExtendedDik : 0);
}

bool InFront(HWND window) { return window && GetForegroundWindow() == window && !IsIconic(window); }

State& Input() {
  static State* s = new State;  // lives for the whole process
  return *s;
}

HRESULT TakeFailure(const char* method) {
  auto& failures = Input().failures;
  if (failures.empty()) return DI_OK;
  auto it = failures.find(method);
  if (it == failures.end() || it->second.empty()) return DI_OK;
  HRESULT hr = it->second.front();
  it->second.pop_front();
  return hr;
}

void Feed(const SDL_Event& e) {
  State& s = Input();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      int dik = DikOfScancode(e.key.keysym.scancode);
      if (!dik) break;
      s.keys[dik] = e.type == SDL_KEYDOWN ? 0x80 : 0;
      if (e.type == SDL_KEYDOWN) NoteWithEachDevice(DeviceKind::Keyboard, dik);
      break;
    }
    case SDL_MOUSEMOTION:
      s.mouseDx += e.motion.xrel;
      s.mouseDy += e.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = ButtonIndex(e.button.button);
      if (b < 0) break;
      s.mouseButtons[b] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
      if (e.type == SDL_MOUSEBUTTONDOWN) NoteWithEachDevice(DeviceKind::Mouse, b);
      break;
    }
    case SDL_MOUSEWHEEL: {
      LONG notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      s.mouseDz += notches * kWheelNotch;
      break;
    }
    default:
      break;
  }
}

void FrontChanged() {
  State& s = Input();
  for (Device* d : s.devices) {
    if (d->acquired() && d->foreground() && !InFront(d->window())) d->LoseAcquisition();
  }
  if (!GetForegroundWindow()) {
    // Keys and buttons held while the program loses the front are released
    // somewhere else; their up events never reach us.
    std::memset(s.keys, 0, sizeof(s.keys));
    std::memset(s.mouseButtons, 0, sizeof(s.mouseButtons));
    for (Device* d : s.devices) d->ForgetPresses();
  }
}

}  // namespace kxp::input
