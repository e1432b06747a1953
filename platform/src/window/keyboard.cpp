// Key state: the table of keys and buttons held, key messages made from SDL's
// key events, and the characters TranslateMessage makes of them.
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace {

// What GetKeyState and GetAsyncKeyState report of a key.
constexpr SHORT kStateHeld = static_cast<SHORT>(0x8000);
// The lParam of a key message: repeat count 1, the scan code from bit 16.
constexpr int kScanShift = 16;
constexpr LPARAM kExtendedKey = 1 << 24;
constexpr LPARAM kAltHeld = 1 << 29;
constexpr LPARAM kWasDown = 1 << 30;
// Unsigned, because bit 31 is the sign bit of an int.
constexpr LPARAM kReleased = 1u << 31;

}  // namespace

namespace win {

// Built from the key table as it stands at the call, testing the held bit alone, so a toggled key
// that is up does not count.
WORD MouseKeys() {
  const BYTE* k = Windows().keys;
  WORD m = 0;
  if (k[VK_LBUTTON] & kKeyHeld) m |= MK_LBUTTON;
  if (k[VK_RBUTTON] & kKeyHeld) m |= MK_RBUTTON;
  if (k[VK_MBUTTON] & kKeyHeld) m |= MK_MBUTTON;
  if (k[VK_SHIFT] & kKeyHeld) m |= MK_SHIFT;
  if (k[VK_CONTROL] & kKeyHeld) m |= MK_CONTROL;
  return m;
}

void KeyMessage(const SDL_KeyboardEvent& e) {
  WindowState& s = Windows();
  int vk = VirtualKeyOfScancode(e.keysym.scancode);
  int scan = ScanCodeOfScancode(e.keysym.scancode);
  if (vk == 0) return;
  bool down = e.type == SDL_KEYDOWN;
  // Read before the table is overwritten below; it tells a first press from an auto-repeat.
  bool wasDown = s.keys[vk] & kKeyHeld;
  BYTE st = down ? kKeyHeld : 0;
  // The held bit is replaced and the toggle bit carried over. The next line flips the toggle on a
  // first press only: Caps Lock goes on when pressed, stays on through repeats and release, and
  // goes off at the next press.
  s.keys[vk] = st | (s.keys[vk] & kKeyToggled);
  if (down && !wasDown) s.keys[vk] ^= kKeyToggled;
  int side = 0;
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT: side = VK_LSHIFT; break;
    case SDL_SCANCODE_RSHIFT: side = VK_RSHIFT; break;
    case SDL_SCANCODE_LCTRL: side = VK_LCONTROL; break;
    case SDL_SCANCODE_RCTRL: side = VK_RCONTROL; break;
    case SDL_SCANCODE_LALT: side = VK_LMENU; break;
    case SDL_SCANCODE_RALT: side = VK_RMENU; break;
    default: break;
  }
  if (side) s.keys[side] = st;
  HWND target = s.focus ? s.focus : s.active;
  if (!target) target = WindowOfSdl(e.windowID);
  // The key table is already updated here, so key state stays current even when no window can take
  // the message.
  if (!Find(target)) return;
  // Read after the table update, so pressing Alt itself already counts as Alt held.
  bool alt = (s.keys[VK_MENU] & kKeyHeld) != 0;
  // A first press of Up, scan code 0x148, without Alt gives 0x01480001: count 1, code 0x48 from
  // bit 16, and the extended bit.
  LPARAM lp = 1 | ((scan & kScanCodeMask) << kScanShift);
  if (scan & kExtendedScan) lp |= kExtendedKey;
  if (alt) lp |= kAltHeld;
  if (!down) lp |= kWasDown | kReleased;
  else if (wasDown) lp |= kWasDown;
  UINT msg;
  // VK_F1 + 9 is F10, which Windows treats as a system key even without Alt.
  if (alt || vk == VK_F1 + 9) {
    msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  } else {
    msg = down ? WM_KEYDOWN : WM_KEYUP;
  }
  Post(target, msg, vk, lp);
}

}  // namespace win
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

SHORT WINAPI GetKeyState(int vk) {
  // The code indexes the key table directly, so anything outside 0 to 255 is turned away first.
  if (vk < 0 || vk > 255) return 0;
  BYTE b = Windows().keys[vk];
  return static_cast<SHORT>(((b & kKeyHeld) ? kStateHeld : 0) | (b & kKeyToggled));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return (Windows().keys[vk] & kKeyHeld) ? kStateHeld : SHORT(0);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const BYTE* k = Windows().keys;
  bool shift = k[VK_SHIFT] & kKeyHeld;
  bool caps = k[VK_CAPITAL] & kKeyToggled;
  int vk = static_cast<int>(msg->wParam);
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and Caps Lock cancel each other: either alone gives a capital, both together a small
    // letter.
    ch = (shift != caps) ? vk : vk - 'A' + 'a';
  } else if (vk >= '0' && vk <= '9' && !shift) {
    ch = vk;
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
    ch = vk;
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
    ch = '0' + vk - VK_NUMPAD0;
  }
  // The character is queued behind messages already waiting and keeps the key's lParam. A key
  // without a character posts nothing, yet the call still returns TRUE.
  if (ch) Post(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
  return TRUE;
}

}  // extern "C"
