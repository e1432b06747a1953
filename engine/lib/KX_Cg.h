// The Cg vertex-shader glue.
#pragma once

#include "KX_Export.h"

// Creates the Cg context on the current device and keeps it for the shader
// loaders; returns it (null when no Cg runtime is present).
KX_API void* KX_InitializeCG(void);
