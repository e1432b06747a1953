// Least stand-in for the stencil shadow volumes, until the shadow engine
// comes: no device is said to offer a stencil buffer, so the world keeps
// stencil shadows off, and the volume calls leave every volume empty (part
// count 0) while its owners' records already have their final layout.
#include "KXSE_Volume.h"

int32_t KXSE_ValidateStencilBuffer(void) { return 0; }

void KXSE_InitializeEntityVolume(KXSE_Volume*, KX_Entity*, uint32_t, float) {}

void KXSE_InitializeCharacterVolume(KXSE_Volume*, CHR_CharacterEntity*, uint32_t, float) {}

void KXSE_InitializeBSPVolume(KXSE_Volume*, KXBSP_Entity*, uint32_t, float) {}

void KXSE_BuildVolume(KXSE_Volume*, float, float, float) {}

void KXSE_FreeVolume(KXSE_Volume*) {}
