// The key list every binding box is filled from. "Delete" stands twice, for
// two different key codes (the first is the backspace key's code).
#include "KeyList.h"

namespace keylist {

// Pairs each name shown in a binding box with the value stored for it, and searches the pairs
// backwards from value to row. The row index doubles as the combo box selection, so reordering
// entries is harmless only because the boxes are filled from this same table. A new entry needs
// kKeyCount raised too: a count set too high leaves rows with null text and value 0.
const KeyEntry kKeys[kKeyCount] = {
    {"Left Mousebtn", -1}, {"Right Mousebtn", -2}, {"Delete", 0x0E}, {"Tab", 0x0F},
    {"Enter", 0x1C}, {"Ctrl", 0x1D}, {"Alt", 0x38}, {"Space", 0x39},
    {"Insert", 0xD2}, {"Delete", 0xD3}, {"Home", 0xC7}, {"End", 0xCF},
    {"Page Up", 0xC9}, {"Page Down", 0xD1}, {"Left arrow", 0xCB}, {"Right arrow", 0xCD},
    {"Up arrow", 0xC8}, {"Down arrow", 0xD0}, {"0", 0x0B}, {"1", 0x02},
    {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06},
    {"6", 0x07}, {"7", 0x08}, {"8", 0x09}, {"9", 0x0A},
    {"A", 0x1E}, {"B", 0x30}, {"C", 0x2E}, {"D", 0x20},
    {"E", 0x12}, {"F", 0x21}, {"G", 0x22}, {"H", 0x23},
    {"I", 0x17}, {"J", 0x24}, {"K", 0x25}, {"L", 0x26},
    {"M", 0x32}, {"N", 0x31}, {"O", 0x18}, {"P", 0x19},
    {"Q", 0x10}, {"R", 0x13}, {"S", 0x1F}, {"T", 0x14},
    {"U", 0x16}, {"V", 0x2F}, {"W", 0x11}, {"X", 0x2D},
    {"Y", 0x15}, {"Z", 0x2C}, {"F1", 0x3B}, {"F2", 0x3C},
    {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
    {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44},
    {"F11", 0x57}, {"F12", 0x58}, {"Num 0", 0x52}, {"Num 1", 0x4F},
    {"Num 2", 0x50}, {"Num 3", 0x51}, {"Num 4", 0x4B}, {"Num 5", 0x4C},
    {"Num 6", 0x4D}, {"Num 7", 0x47}, {"Num 8", 0x48}, {"Num 9", 0x49},
    {"-", 0x0C}, {".", 0x34}, {"/", 0x35}, {"=", 0x0D},
    {"Num -", 0x4A}, {"Num +", 0x4E}, {"Num *", 0x37}, {"[", 0x1A},
    {"]", 0x1B}, {",", 0x33}, {";", 0x27}, {"Left shift", 0x2A},
    {"Right shift", 0x36}, {"`", 0x29}, {"\\", 0x2B},
};

// The values are all different, so at most one row matches: 0xD3 gives row 9.
int IndexOfBinding(int binding) {
  for (int i = 0; i < kKeyCount; ++i)
    if (kKeys[i].value == binding) return i;
  // This -1 is a row, not a binding: binding -1, the left mouse button, is found at row 0.
  return -1;
}

}  // namespace keylist
