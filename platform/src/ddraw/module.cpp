// The "DDRAW.DLL" component and the DirectPlay helper "dpnhpast.dll", which
// the DirectX version probe only needs to find.
#include "ddraw_internal.h"
#include "kxp/modules.h"

namespace {
const bool kRegistered =
    kxp::RegisterModule("DDRAW.DLL", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
                                      {"DirectDrawCreateEx", reinterpret_cast<FARPROC>(&DirectDrawCreateEx)}}) &&
    kxp::RegisterModule("dpnhpast.dll", {});
}  // namespace
