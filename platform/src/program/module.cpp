// The components behind the program's own calls: "shell32.dll"
// (ShellExecuteA) and "version.dll" (the version block). Their calls are
// linked directly; the registration lets LoadLibraryA find them by name.
#include "kxp/modules.h"
#include "program_internal.h"

namespace {
const bool kRegistered = kxp::RegisterModule("shell32.dll", {}) && kxp::RegisterModule("version.dll", {});
}  // namespace
