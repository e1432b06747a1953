// The C runtime component "msvcrt.dll". Its calls are linked directly; the
// registration lets LoadLibraryA and GetModuleHandleA find it by name.
#include "files_internal.h"
#include "kxp/modules.h"

namespace {
const bool kRegistered = kxp::RegisterModule("msvcrt.dll", {});
}  // namespace
