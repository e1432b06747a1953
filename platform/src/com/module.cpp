// The COM component "ole32.dll". Its calls are linked directly; the
// registration lets LoadLibraryA and GetModuleHandleA find it by name.
#include "com_internal.h"

namespace {
const bool kRegistered = kxp::RegisterModule("ole32.dll", {});
}  // namespace
