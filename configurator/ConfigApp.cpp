// The one application object, made before WinMain.
#include "ConfigApp.h"

#include "ConfigDialog.h"

ConfigApp theApp;

BOOL ConfigApp::InitInstance() {
  kxp::DialogApp::InitInstance();
  ConfigDialog dialog;
  lastResult_ = dialog.DoModal(nullptr);
  if (lastResult_ == -1)
    MessageBoxA(nullptr, "The settings dialog could not be opened: its template is missing.", "Error",
                MB_OK | MB_ICONSTOP);
  // The dialog was the program: returning false ends it.
  return FALSE;
}
