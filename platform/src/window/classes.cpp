// Window classes: registering, finding and unregistering them.
#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

// Finds a class by name, ignoring case, or by atom. The class table keeps ownership, so the
// pointer holds only until the class is unregistered.
const WindowClass* FindClass(LPCSTR name) {
  WindowState& s = Windows();
  if (!name) return nullptr;
  // An atom arrives as a small number in place of a pointer, so it must be recognised before Lower
  // reads the name as text. The table is keyed by name, hence the scan.
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [k, c] : s.classes)
      if (c->atom == atom) return c.get();
    return nullptr;
  }
  auto it = s.classes.find(Lower(name));
  return it == s.classes.end() ? nullptr : it->second.get();
}

}  // namespace win

// Marks a class that is already registered; an unknown name is ignored and not remembered for a
// later registration.
void SetClassShownElsewhere(const char* className) {
  auto it = Windows().classes.find(Lower(className));
  if (it != Windows().classes.end()) it->second->shownElsewhere = true;
}
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  WindowState& s = Windows();
  // The order matters: null and atom values are ruled out before the first character is read.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = Lower(wc->lpszClassName);
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;  // the caller's string may not outlive the class
  c->wc.lpszMenuName = nullptr;
  c->atom = s.nextAtom++;
  // Taken now because the move into the table leaves c empty.
  ATOM atom = c->atom;
  s.classes[key] = std::move(c);
  return atom;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The fields are matched by position. cbSize and the small icon have no place in WNDCLASSA and
  // are dropped.
  WNDCLASSA a{wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
              wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  return RegisterClassA(&a);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  WindowState& s = Windows();
  const WindowClass* c = FindClass(className);
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  for (auto& [h, w] : s.windows)
    if (w->cls == c) return FALSE;  // still in use
  // Uses the stored name because className may be an atom.
  s.classes.erase(Lower(c->name.c_str()));
  return TRUE;
}

}  // extern "C"
