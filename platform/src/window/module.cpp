// The "user32.dll" and "gdi32.dll" components. Their calls are linked
// directly, as every Windows program has them loaded; the registration lets
// LoadLibraryA and GetModuleHandleA find them by name.
#include "kxp/modules.h"
#include "window_internal.h"

namespace {
const bool kRegistered = kxp::RegisterModule("user32.dll", {}) && kxp::RegisterModule("gdi32.dll", {});
}  // namespace
