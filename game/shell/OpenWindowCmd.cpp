// Opening a screen with a parameter.
#include "OpenWindowCmd.h"

#include "WinMgr.h"
#include "Window.h"

void OpenWindowCmd::Execute() {
  if (!manager_) return;
  if (Window* window = manager_->FindWindow(name_)) window->SetParameter(value_);
  manager_->OpenWindow(name_);
}
