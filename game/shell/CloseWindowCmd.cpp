// Closing a screen.
#include "CloseWindowCmd.h"

#include "WinMgr.h"

void CloseWindowCmd::Execute() {
  if (manager_) manager_->CloseWindow(name_);
}
