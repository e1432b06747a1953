// A small dialog framework over the dialog layer: an application object that
// runs the program, and a dialog class with a message table and default
// handling. Part of KxDialogs.
#pragma once

#include "windows.h"

namespace kxp {

class Dialog {
 public:
  // A message handler's shape. A dialog declares its handlers with it
  // (`MessageHandler OnPaint, OnSave;`) and defines each one as
  // `LRESULT Class::OnPaint(WPARAM, LPARAM)`.
  using MessageHandler = LRESULT(WPARAM, LPARAM);
  using Handler = MessageHandler Dialog::*;
  // One line of a message table. For WM_COMMAND, code is the notification
  // (BN_CLICKED, CBN_SELCHANGE) and id the control; for WM_NOTIFY the
  // NMHDR's code and idFrom; otherwise both are 0. A table ends with a line
  // whose message is 0.
  struct MessageEntry {
    UINT message;
    UINT code;
    UINT id;
    Handler handler;
  };

  explicit Dialog(UINT templateId);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; its EndDialog result, or -1 when it cannot be made.
  INT_PTR DoModal(HWND parent = nullptr);
  // Makes the dialog modeless (a page inside another dialog); false on failure.
  bool Create(HWND parent);
  void DestroyWindow();
  void EndDialog(INT_PTR result);

  HWND GetSafeHwnd() const { return hwnd_; }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }
  UINT TemplateId() const { return templateId_; }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual const MessageEntry* GetMessageMap() const { return nullptr; }

  // Inside a handler: the default handling of the message being handled.
  LRESULT Default();
  // Gives the dialog's window the icon, large and small alike.
  void SetIcon(HICON icon);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  UINT templateId_;
  HWND hwnd_ = nullptr;
  struct Current {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Current* current_ = nullptr;
};

#define KXP_ON_MESSAGE(message, fn) {message, 0, 0, static_cast<::kxp::Dialog::Handler>(fn)}
#define KXP_ON_COMMAND(code, id, fn) {WM_COMMAND, code, id, static_cast<::kxp::Dialog::Handler>(fn)}
#define KXP_ON_NOTIFY(code, id, fn) {WM_NOTIFY, code, id, static_cast<::kxp::Dialog::Handler>(fn)}
#define KXP_END_MESSAGES {0, 0, 0, nullptr}

// The program's one application object; made before WinMain as a global.
class DialogApp {
 public:
  DialogApp();
  virtual ~DialogApp();
  DialogApp(const DialogApp&) = delete;
  DialogApp& operator=(const DialogApp&) = delete;

  // The program's work; false ends the program (a dialog-based program runs
  // its dialog here and returns false).
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance() { return 0; }
  // The standard help command: no help file ships with our programs.
  virtual void OnHelp() {}

  static DialogApp* Current();
  HWND mainWindow = nullptr;
};

// What a dialog-based program's WinMain does: without a display (and outside
// tests) it says so and ends; otherwise it runs the application object.
int RunDialogApp();

// True when dialogs show on a screen (GTK is up).
bool DialogsOnScreen();

}  // namespace kxp
