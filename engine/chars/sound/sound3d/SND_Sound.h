// Sound buffers, the WAV list and 3D sounds.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// With it on, the listener and the 3D buffer interfaces are used; 1 at load.
KX_API int32_t Use3DSound;

KX_API int32_t* KX_GetUse3DSound(void);
