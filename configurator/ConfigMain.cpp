// The configurator's entry: the application object does the work.
#include <kxp/dlgframe.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kxp::RunDialogApp(); }
