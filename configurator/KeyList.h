// The 91 keys and mouse buttons a binding can be chosen from, in list order.
#pragma once

namespace keylist {

struct KeyEntry {
  const char* text;
  int value;  // the DirectInput key code, or -1 / -2 for the left / right mouse button
};

inline constexpr int kKeyCount = 91;
extern const KeyEntry kKeys[kKeyCount];

// The first entry whose value is the binding, or -1 when none is.
int IndexOfBinding(int binding);

}  // namespace keylist
