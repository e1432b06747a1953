// The GTK 3 widgets that show the layer's windows on a display.
// Least stand-in for now: no display is ever opened, so every dialog runs
// headless; the widgets come with the next step.
#include "dialogs_internal.h"

namespace kxp::dlg {

bool StartBacking() { return false; }
bool BackingUp() { return false; }
SIZE MeasureBaseUnits(const char*, int) { return SIZE{0, 0}; }
void BackWindow(Control&, const char*) {}
void BackDestroy(Control&) {}
void BackVisible(Control&, bool) {}
void BackEnabled(Control&, bool) {}
void BackText(Control&, const char*) {}
void BackGeometry(Control&) {}
void BackFocus(Control&) {}
void BackValue(Control&) {}
void BackTitle(Control&, const char*) {}
void PumpBacking(bool) {}
int BackMessageBox(HWND, const char*, const char*, UINT) { return IDOK; }

}  // namespace kxp::dlg
