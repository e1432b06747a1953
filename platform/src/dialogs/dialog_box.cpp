// Dialog boxes from the program's templates: creation, the modal loop, the
// default dialog handling and the calls that address a dialog's controls.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs_internal.h"
#include "kxp/dialogs_test.h"
#include "kxp/program.h"
#include "window/sdl_seam.h"

namespace kxp::dlg {
namespace {

// The base units of "MS Shell Dlg" 8 at 96 dots per inch, used without a
// display (and where the font cannot be measured).
constexpr SIZE kDefaultBaseUnits{6, 13};
// An item text that starts with this sign names a picture: "#120" puts bitmap resource 120 in the
// control and leaves its caption empty.
constexpr UINT kBitmapPrefix = '#';

// Templates are known by number only. A string name finds nothing, and the caller reports that as
// a missing resource.
const DialogResource* FindTemplate(LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  UINT id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  const ProgramResources& r = CurrentProgramResources();
  for (size_t i = 0; i < r.dialogCount; ++i)
    if (r.dialogs[i].id == id) return &r.dialogs[i];
  return nullptr;
}

// Horizontal dialog units are quarters of the base width, vertical ones eighths of the base
// height. With base units 6 by 13, x 7 and cx 50 give left 42/4 = 10 and width 300/4 = 75. The
// size is scaled apart from the position, so controls of equal cx come out equally wide wherever
// they stand.
RECT ToPixels(SIZE base, int x, int y, int cx, int cy) {
  int left = x * base.cx / 4, top = y * base.cy / 8;
  return RECT{left, top, left + cx * base.cx / 4, top + cy * base.cy / 8};
}

// Makes the dialog window and its controls; sends WM_INITDIALOG. Null, with
// the last error set, when the template is missing or a window cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init, bool modal) {
  EnsureClasses();
  // Has to come before the font is measured: MeasureBaseUnits answers {0,0} until GTK is up, and
  // the default units would then be used even with a display.
  StartBacking();
  const DialogResource* t = FindTemplate(name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  SIZE base = MeasureBaseUnits(t->font, t->pointSize);
  if (base.cx <= 0 || base.cy <= 0) base = kDefaultBaseUnits;
  bool child = (t->style & WS_CHILD) != 0;
  RECT r = ToPixels(base, t->x, t->y, t->cx, t->cy);
  // The window stays hidden until its controls exist and WM_INITDIALOG has run, so a half-built
  // dialog never shows.
  DWORD style = t->style & ~WS_VISIBLE;
  if (!child) {
    // The template gives the client area; the frame is added around it. A child dialog skips this
    // and keeps its template position.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    // A top-level dialog opens in the middle of the screen.
    int w = r.right - r.left, h = r.bottom - r.top;
    // On a screen 1024 wide, a dialog 400 wide starts at 312. One larger than the screen starts at
    // 0, which keeps its top left corner in view.
    r.left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    r.top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  HWND dialog = CreateWindowExA(0, kDialogClass, t->caption, style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, nullptr, instance, nullptr);
  Control* d = Find(dialog);
  if (!d) return nullptr;
  // Set only after the window is made, so messages sent during CreateWindowExA do not reach the
  // dialog procedure. Those sent while the controls are built can reach it before WM_INITDIALOG.
  d->proc = proc;
  d->modal = modal;
  d->baseUnits = base;
  BackTitle(*d, t->caption);
  for (size_t i = 0; i < t->itemCount; ++i) {
    const DialogItemResource& item = t->items[i];
    RECT cr = ToPixels(base, item.x, item.y, item.cx, item.cy);
    const char* text = item.text ? item.text : "";
    bool namesBitmap = text[0] == static_cast<char>(kBitmapPrefix);
    // Controls are made hidden too, and shown one by one after their picture and entries are in.
    HWND c = CreateWindowExA(0, item.className, namesBitmap ? "" : text, (item.style | WS_CHILD) & ~WS_VISIBLE,
                             cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dialog);
      return nullptr;
    }
    if (namesBitmap) {
      HBITMAP bmp = LoadBitmapA(instance, MAKEINTRESOURCEA(std::atoi(text + 1)));
      SendMessageA(c, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
    }
    // The strings end with a null pointer; a null list means no entries.
    for (const char* const* s = item.initStrings; s && *s; ++s)
      SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*s));
    if (item.style & WS_VISIBLE) ShowWindow(c, SW_SHOWNA);
  }
  if (!Find(dialog)) return nullptr;
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The procedure's own return value comes back here: nonzero asks for the focus to go to the
  // first tab stop, zero means it has placed the focus itself.
  LRESULT focusDefault = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
  // The dialog procedure may have destroyed the window, and its record with it, so from here on
  // only the handle and the template are used.
  if (!Find(dialog)) return nullptr;
  if (t->style & WS_VISIBLE) ShowWindow(dialog, child ? SW_SHOWNA : SW_SHOW);
  if (focusDefault && first && IsWindowVisible(dialog)) SetFocus(first);
  return dialog;
}

}  // namespace

// Looks one level up at most: a window whose parent is itself a control gives null.
Control* DialogOf(HWND hwnd) {
  Control* c = Find(hwnd);
  if (c && c->kind != Kind::Dialog) c = Find(c->parent);
  return c && c->kind == Kind::Dialog ? c : nullptr;
}

// The dialog class's window procedure: the dialog procedure first, then the
// default dialog handling for what it leaves.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* d = Find(hwnd);
  if (msg == WM_NCCREATE || msg == WM_CREATE || !d) return ControlWndProc(hwnd, msg, wParam, lParam);
  if (d->proc) {
    // Cleared before each call, so a procedure that sets no result answers 0. A message sent to
    // the same dialog from inside the procedure clears it again, so the result has to be stored
    // last, as Dialog::Proc does.
    d->messageResult = 0;
    INT_PTR handled = d->proc(hwnd, msg, wParam, lParam);
    // For these two the return value is the answer itself, not a "handled" flag.
    if (msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON) return handled;
    if (handled) {
      // The procedure may have destroyed the dialog; the old pointer must not be used after the
      // call.
      Control* still = Find(hwnd);
      return still ? still->messageResult : 0;
    }
    if (!Find(hwnd)) return 0;
  }
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

}  // namespace kxp::dlg

using namespace kxp::dlg;

extern "C" {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  HWND dialog = CreateFromTemplate(instance, name, parent, proc, init, true);
  if (!dialog) return -1;
  // A parent that was already disabled, say by an outer modal dialog, is left so at the end.
  bool parentWasEnabled = parent && IsWindowEnabled(parent);
  if (parentWasEnabled) EnableWindow(parent, FALSE);
  Control* d = Find(dialog);
  // EndDialog may have been called during WM_INITDIALOG; the dialog is then not shown and its
  // result is returned at once.
  if (d && !d->ended) ShowWindow(dialog, SW_SHOW);
  if (kxp::UnderTest()) {
    // Nobody sits at the screen: the test acts through its hook; a dialog
    // left open by it is closed as a person closing it would.
    if ((d = Find(dialog)) && !d->ended && Dialogs().modalHook) Dialogs().modalHook(dialog);
    if ((d = Find(dialog)) && !d->ended) EndDialog(dialog, IDCANCEL);
  } else {
    MSG m;
    while ((d = Find(dialog)) && !d->ended) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          // Put back for the outer message loop, which has to see it as well. EndDialog marks the
          // dialog ended, so this loop leaves before it could take the message again.
          PostQuitMessage(static_cast<int>(m.wParam));
          EndDialog(dialog, IDCANCEL);
          break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      // Checked before blocking: a dialog ended by the last message would otherwise wait for one
      // more event.
      if (!(d = Find(dialog)) || d->ended) break;
      if (BackingUp()) {
        PumpBacking(true);
      } else {
        WaitMessage();  // nothing on screen: only the layer's queue can end it
      }
    }
  }
  d = Find(dialog);
  // Read before DestroyWindow takes the record away. A dialog destroyed without EndDialog counts
  // as cancelled.
  INT_PTR result = d ? d->result : IDCANCEL;
  if (parentWasEnabled) EnableWindow(parent, TRUE);
  if (d) DestroyWindow(dialog);
  return result;
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  return CreateFromTemplate(instance, name, parent, proc, init, false);
}

// Only marks and hides the dialog; DialogBoxParamA destroys it once its loop sees the mark. The
// first result stands: IDOK followed by IDCANCEL returns IDOK.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  Control* d = Find(dialog);
  if (!d || d->kind != Kind::Dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!d->ended) d->result = result;
  d->ended = true;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* d = Find(hwnd);
  switch (msg) {
    case WM_CLOSE:
      // A dialog is not destroyed by closing: it is asked to cancel.
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case WM_SETFOCUS: {
      // The dialog passes the focus on: to the control that had it last if that still exists, else
      // to the first tab stop.
      HWND to = d && d->lastFocus && IsWindow(d->lastFocus) ? d->lastFocus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (d) BackVisible(*d, wParam != 0);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      if (d) BackGeometry(*d);
      return 0;
    case WM_ENABLE:
      if (d) BackEnabled(*d, wParam != 0);
      return 0;
    case WM_SETICON:
      // The GTK window takes a single icon, so the small one is ignored.
      if (d && wParam == ICON_BIG) BackIcon(*d, reinterpret_cast<HICON>(lParam));
      return 0;
    case WM_DESTROY:
      return ControlWndProc(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Searches direct children in template order; of several with the same id, the first is returned.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Control* d = Find(dialog);
  if (d) {
    for (HWND h : d->children) {
      Control* c = Find(h);
      if (c && c->id == id) return h;
    }
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  Control* c = Find(control);
  return c ? c->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  // 0 can mean a missing control as well as a control that answered 0.
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND h = GetDlgItem(dialog, id);
  if (!h || !SetWindowTextA(h, text)) return FALSE;
  if (Control* c = Find(h)) BackText(*c, text ? text : "");
  return TRUE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) {
    // Leaves the caller an empty string rather than an unset buffer.
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(h, text, maxCount));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  SendMessageA(h, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  return h ? static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

// Returns whether the window was disabled before, not whether the call succeeded. The style
// changes before WM_ENABLE goes out, so its handler already sees the new state.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  if (!IsWindow(hwnd)) return FALSE;
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  BOOL wasDisabled = (style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  SetWindowLongA(hwnd, GWL_STYLE, enable ? (style & ~WS_DISABLED) : (style | WS_DISABLED));
  if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  return IsWindow(hwnd) && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_DISABLED);
}

// The next (or previous) visible, enabled control with WS_TABSTOP in the
// template order, wrapping around; with no control given, the first one.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Control* d = Find(dialog);
  if (!d) return nullptr;
  const std::vector<HWND>& kids = d->children;
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == control) start = i;
  auto usable = [&](HWND h) {
    Control* c = Find(h);
    // WS_TABSTOP is read from the record, visibility and enabling from the window's current style.
    LONG style = GetWindowLongA(h, GWL_STYLE);
    return c && (c->style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
  };
  for (int step = 1; step <= n; ++step) {
    // The added n keeps the index from going negative: going back from 0 among 4 controls gives
    // (-1 + 4) % 4 = 3. The last step returns to the start, so a lone usable control is its own
    // neighbour.
    int i = start < 0 ? (previous ? n - step : step - 1) : ((start + (previous ? -step : step)) % n + n) % n;
    if (usable(kids[i])) return kids[i];
  }
  return nullptr;
}

// Scales each edge by itself, unlike ToPixels. At base width 6, a right edge at 2 becomes 3, while
// x 1 with cx 1 ends at 2 there.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  Control* d = DialogOf(dialog);
  if (!d || !rect) return FALSE;
  SIZE b = d->baseUnits;
  *rect = RECT{rect->left * b.cx / 4, rect->top * b.cy / 8, rect->right * b.cx / 4, rect->bottom * b.cy / 8};
  return TRUE;
}

}  // extern "C"
