// Hiding the menus.
#include "CloseMenuCmd.h"

#include "WinMgr.h"

void CloseMenuCmd::Execute() {
  if (manager_) manager_->SetShown(false);
}
