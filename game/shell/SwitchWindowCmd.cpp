// Switching screens.
#include "SwitchWindowCmd.h"

#include "WinMgr.h"

// Takes the old screen off the open stack, then puts the new one in front.
void SwitchWindowCmd::Execute() {
  if (!manager_) return;
  manager_->CloseWindow(closeName_);
  manager_->OpenWindow(openName_);
}
