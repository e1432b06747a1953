// The box shown when the platform's multimedia components are missing, and
// the end of the process that follows it.
#include <cstdlib>

#include <windows.h>

#include "KX_Globals.h"
#include "KX_InitInternal.h"

namespace {

const char kMissingCaption[] = "DirectX 8.1 not installed";
const char kMissingText[] =
    "This program needs the platform's multimedia components, version 8.1 or later. "
    "Please install or update them, then start the program again.";
constexpr int kMissingExitCode = -1;

}  // namespace

void KX_ExitMultimediaMissing(void) {
  MessageBoxA(KX_Globals.GameWindow, kMissingText, kMissingCaption,
              MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND);
  std::exit(kMissingExitCode);
}
