// The dialog framework: message tables dispatched from the dialog procedure,
// the default handling of what a table leaves, and the application object.
#include <cstdio>
#include <map>

#include "dialogs_internal.h"
#include "kxp/dlgframe.h"
#include "kxp/program.h"

namespace kxp {
namespace {

// Ties each window to its object from WM_INITDIALOG until it is destroyed.
std::map<HWND, Dialog*>& Bound() {
  static auto* m = new std::map<HWND, Dialog*>;  // lives for the whole process
  return *m;
}

DialogApp* g_app = nullptr;

}  // namespace

Dialog::Dialog(UINT templateId) : templateId_(templateId) {}

// Takes the window down with the object, so Bound() keeps no pointer to a dead dialog.
Dialog::~Dialog() { DestroyWindow(); }

// The object travels as the init parameter, which Proc picks up at WM_INITDIALOG. Returns -1 when
// the dialog cannot be made.
INT_PTR Dialog::DoModal(HWND parent) {
  INT_PTR r = DialogBoxParamA(ProgramInstance(), MAKEINTRESOURCEA(templateId_), parent, Proc,
                              reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  return r;
}

// The window outlives this call, so the object has to stay alive as long as it is used.
bool Dialog::Create(HWND parent) {
  return CreateDialogParamA(ProgramInstance(), MAKEINTRESOURCEA(templateId_), parent, Proc,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

void Dialog::DestroyWindow() {
  if (hwnd_ && IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void Dialog::EndDialog(INT_PTR result) {
  if (hwnd_) ::EndDialog(hwnd_, result);
}

// Lets a handler pass the message it is handling on to the default handling, with the original
// parameters. Outside a handler it does nothing and returns 0.
LRESULT Dialog::Default() {
  return current_ ? DefDlgProcA(hwnd_, current_->msg, current_->wParam, current_->lParam) : 0;
}

void Dialog::SetIcon(HICON icon) {
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// The first entry that matches message, code and id wins; an entry with message 0 ends the table.
// Messages other than WM_COMMAND and WM_NOTIFY match with code and id 0.
bool Dialog::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const MessageEntry* table = GetMessageMap();
  UINT code = 0, id = 0;
  if (msg == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  } else if (msg == WM_NOTIFY && lParam) {
    const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
    code = nm->code;
    id = static_cast<UINT>(nm->idFrom);
  }
  for (const MessageEntry* e = table; e && e->message; ++e) {
    if (e->message != msg || e->code != code || e->id != id) continue;
    Current now{msg, wParam, lParam};
    // Handlers can nest when one sends its own dialog a message. The outer message is put back
    // afterwards, which also means a handler must not delete its object.
    const Current* outer = current_;
    current_ = &now;
    result = (this->*(e->handler))(wParam, lParam);
    current_ = outer;
    return true;
  }
  return false;
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    Dialog* self = reinterpret_cast<Dialog*>(lParam);
    self->hwnd_ = hwnd;
    Bound()[hwnd] = self;
    LRESULT r = 0;
    if (self->Dispatch(msg, wParam, lParam, r)) return r;
    return self->OnInitDialog();
  }
  auto it = Bound().find(hwnd);
  // Messages that arrive before WM_INITDIALOG have no object yet and go to the default handling.
  if (it == Bound().end()) return FALSE;
  Dialog* self = it->second;
  if (msg == WM_NCDESTROY || msg == WM_DESTROY) {
    LRESULT r = 0;
    bool handled = self->Dispatch(msg, wParam, lParam, r);
    // Erased after the dispatch, so the handler can still use the window.
    Bound().erase(hwnd);
    if (self->hwnd_ == hwnd) self->hwnd_ = nullptr;
    return handled;
  }
  LRESULT r = 0;
  if (self->Dispatch(msg, wParam, lParam, r)) {
    // The return value only says "handled"; the handler's result goes through the record, looked
    // up afresh because the handler may have destroyed the window.
    if (dlg::Control* d = dlg::Find(hwnd)) d->messageResult = r;
    return TRUE;
  }
  // Reached only when the table has no entry for the button. Closing the window ends up here too,
  // since DefDlgProcA turns WM_CLOSE into IDCANCEL.
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      self->OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      self->OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}

DialogApp::DialogApp() { g_app = this; }

DialogApp::~DialogApp() {
  // A later application object may have taken the place; it is then left alone.
  if (g_app == this) g_app = nullptr;
}

DialogApp* DialogApp::Current() { return g_app; }

// Starts GTK if it is not up yet, rather than only reporting on it.
bool DialogsOnScreen() { return dlg::StartBacking(); }

int RunDialogApp() {
  DialogApp* app = DialogApp::Current();
  if (!app) return 1;
  if (!UnderTest() && !DialogsOnScreen()) {
    std::fprintf(stderr, "This program shows its settings in a window and needs a graphical display; "
                         "none could be opened (is DISPLAY set?).\n");
    return 1;
  }
  // A dialog-based program runs its dialog inside InitInstance and ends with it.
  app->InitInstance();
  return app->ExitInstance();
}

}  // namespace kxp
