// Key codes: SDL scan codes turned into virtual-key codes and keyboard scan codes.
#include "window/key_codes.h"

#include <SDL.h>

namespace kxp {
namespace {

// One key that follows no numeric run. Left and right Shift share a virtual-key code and differ in
// scan code; Up (0x148) and keypad 8 (0x48) share the low byte and differ by the extended mark.
struct KeyCodes {
  SDL_Scancode sdl;
  int vk;
  int scan;  // kExtendedScan marks an extended key
};

// Keys beyond letters, digits and function keys, which follow below.
constexpr KeyCodes kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01},     {SDL_SCANCODE_MINUS, 0xBD, 0x0C},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D},     {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E},
    {SDL_SCANCODE_TAB, 0x09, 0x0F},        {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B}, {SDL_SCANCODE_RETURN, 0x0D, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D},      {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28}, {SDL_SCANCODE_GRAVE, 0xC0, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A},     {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33},      {SDL_SCANCODE_PERIOD, 0xBE, 0x34},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35},      {SDL_SCANCODE_RSHIFT, 0x10, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37}, {SDL_SCANCODE_LALT, 0x12, 0x38},
    {SDL_SCANCODE_SPACE, 0x20, 0x39},      {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46},
    {SDL_SCANCODE_KP_7, 0x67, 0x47},       {SDL_SCANCODE_KP_8, 0x68, 0x48},
    {SDL_SCANCODE_KP_9, 0x69, 0x49},       {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B},       {SDL_SCANCODE_KP_5, 0x65, 0x4C},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D},       {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F},       {SDL_SCANCODE_KP_2, 0x62, 0x50},
    {SDL_SCANCODE_KP_3, 0x63, 0x51},       {SDL_SCANCODE_KP_0, 0x60, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56},
    {SDL_SCANCODE_F11, 0x7A, 0x57},        {SDL_SCANCODE_F12, 0x7B, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x11C},  {SDL_SCANCODE_RCTRL, 0x11, 0x11D},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x135}, {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x137},
    {SDL_SCANCODE_RALT, 0x12, 0x138},      {SDL_SCANCODE_PAUSE, 0x13, 0x145},
    {SDL_SCANCODE_HOME, 0x24, 0x147},      {SDL_SCANCODE_UP, 0x26, 0x148},
    {SDL_SCANCODE_PAGEUP, 0x21, 0x149},    {SDL_SCANCODE_LEFT, 0x25, 0x14B},
    {SDL_SCANCODE_RIGHT, 0x27, 0x14D},     {SDL_SCANCODE_END, 0x23, 0x14F},
    {SDL_SCANCODE_DOWN, 0x28, 0x150},      {SDL_SCANCODE_PAGEDOWN, 0x22, 0x151},
    {SDL_SCANCODE_INSERT, 0x2D, 0x152},    {SDL_SCANCODE_DELETE, 0x2E, 0x153},
    {SDL_SCANCODE_LGUI, 0x5B, 0x15B},      {SDL_SCANCODE_RGUI, 0x5C, 0x15C},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0x15D},
};

// Scan codes of the letter keys A..Z on the standard layout.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Fills both codes and returns true, or returns false and leaves them untouched, so callers set
// them to 0 first. The range tests rely on SDL numbering letters, digits and function keys in
// unbroken runs.
bool Lookup(int sc, int& vk, int& scan) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // Virtual-key codes of letters are their capital ASCII letters and can be computed. Scan codes
    // follow the keys' places on the keyboard, so they need a table: C gives 'C' and 0x2E.
    vk = 'A' + (sc - SDL_SCANCODE_A);
    scan = kLetterScan[sc - SDL_SCANCODE_A];
    return true;
  }
  // SDL puts 0 after 9, so SDL_SCANCODE_0 is the upper end of this range. Key 1 gives '1' and
  // 0x02; key 0 has index 9 and gives '0' and 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    int i = sc - SDL_SCANCODE_1;  // 1..9, then 0
    vk = (i == 9) ? '0' : '1' + i;
    scan = 0x02 + i;
    return true;
  }
  // F10 gives 0x79 and 0x44. The range stops there because the scan codes of F11 and F12 jump to
  // 0x57 and 0x58; those two are in kKeys.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    vk = 0x70 + (sc - SDL_SCANCODE_F1);
    scan = 0x3B + (sc - SDL_SCANCODE_F1);
    return true;
  }
  // A linear search is the last resort, reached by keys outside the three runs above.
  for (const KeyCodes& k : kKeys) {
    if (k.sdl == sc) {
      vk = k.vk;
      scan = k.scan;
      return true;
    }
  }
  return false;
}

}  // namespace

int VirtualKeyOfScancode(int sdlScancode) {
  int vk = 0, scan = 0;
  // 0 stands for no key, which KeyMessage uses to drop the event.
  return Lookup(sdlScancode, vk, scan) ? vk : 0;
}

int ScanCodeOfScancode(int sdlScancode) {
  int vk = 0, scan = 0;
  // The extended mark is left in the result; a caller wanting the bare code applies kScanCodeMask.
  return Lookup(sdlScancode, vk, scan) ? scan : 0;
}

}  // namespace kxp
