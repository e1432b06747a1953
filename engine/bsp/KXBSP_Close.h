// Closing the BSP engine: what the game's engine shut-down calls first.
#pragma once

#include "KX_Export.h"

// Frees the BSP engine's work buffer and its shader table.
KX_API void KXBSP_CloseEngine(void);
