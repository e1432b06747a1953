// The Direct3D 8 component, "d3d8.dll", with its entry point Direct3DCreate8.
#include "d3d8_internal.h"
#include "kxp/modules.h"

namespace {
const bool kRegistered =
    kxp::RegisterModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&Direct3DCreate8)}});
}  // namespace
