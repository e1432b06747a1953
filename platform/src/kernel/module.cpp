// The "kernel32.dll" component. Its calls are linked directly, as every
// Windows program has it loaded; the registration lets LoadLibraryA and
// GetModuleHandleA find it by name.
#include "kernel_internal.h"
#include "kxp/modules.h"

namespace {
const bool kRegistered = kxp::RegisterModule("kernel32.dll", {});
}  // namespace
