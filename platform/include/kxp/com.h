// The COM classes of the layer's stand-in components. A class names the
// component (module) that serves it, so a test that makes the component
// missing (kxp::SetModuleMissing) makes the class unregistered too.
#pragma once

#include "wintypes.h"

namespace kxp {

// Creates a new object and hands out the interface iid (S_OK), or fails.
typedef HRESULT (*ComFactory)(REFIID iid, void** out);

// Registers a class from a static initialiser; returns true.
bool RegisterComClass(REFCLSID clsid, const char* module, ComFactory create);

}  // namespace kxp
