// The configurator's application object: runs the main dialog modally and
// ends the program when it closes.
#pragma once

#include <kxp/dlgframe.h>

class ConfigApp : public kxp::DialogApp {
 public:
  BOOL InitInstance() override;

  // How the last dialog ended (IDOK after "Launch game", IDCANCEL, -1 when
  // it could not be made).
  INT_PTR LastResult() const { return lastResult_; }

 private:
  INT_PTR lastResult_ = 0;
};

extern ConfigApp theApp;
