// Key codes of the layer: SDL's scan codes turned into the codes Windows
// programs read (virtual-key codes in key messages, and the keyboard's own
// scan codes, which are also DirectInput's DIK_ codes).
#pragma once

namespace kxp {

// The virtual-key code (VK_ or the letter/digit) of an SDL scan code; 0 when none.
int VirtualKeyOfScancode(int sdlScancode);
// The keyboard scan code of an SDL scan code: the low byte is the code
// (equal to DirectInput's DIK_ value), kExtendedScan marks an extended key.
// 0 when none.
constexpr int kExtendedScan = 0x100;
constexpr int kScanCodeMask = 0xFF;
int ScanCodeOfScancode(int sdlScancode);

}  // namespace kxp
