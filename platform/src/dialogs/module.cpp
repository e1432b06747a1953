// Registers the dialog layer: its window classes, "comctl32.dll" for the
// common controls, and the GTK message box as MessageBoxA's provider.
#include "dialogs_internal.h"
#include "kxp/modules.h"
#include "window/sdl_seam.h"

namespace kxp::dlg {

void EnsureClasses() {
  Layer& l = Dialogs();
  if (l.classesRegistered) return;
  l.classesRegistered = true;
  const char* controls[] = {kButtonClass, kComboClass, kStaticClass, WC_TABCONTROLA, TRACKBAR_CLASSA};
  WNDCLASSA wc{};
  wc.lpfnWndProc = DialogWndProc;
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
  SetClassShownElsewhere(kDialogClass);
  for (const char* name : controls) {
    wc.lpfnWndProc = ControlWndProc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
}

namespace {
const bool kRegistered = [] {
  SetMessageBoxProvider(BackMessageBox);
  return RegisterModule("comctl32.dll", {{"InitCommonControls", reinterpret_cast<FARPROC>(&InitCommonControls)}});
}();
}  // namespace

}  // namespace kxp::dlg
