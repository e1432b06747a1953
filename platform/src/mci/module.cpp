// The "winmm.dll" component (MCI and the mixer). Its calls are linked
// directly; the registration lets LoadLibraryA find it by name.
#include "kxp/modules.h"
#include "mci_internal.h"

namespace {
const bool kRegistered = kxp::RegisterModule("winmm.dll", {});
}  // namespace
