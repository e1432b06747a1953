#include "SND_Sound.h"

int32_t Use3DSound = 1;

int32_t* KX_GetUse3DSound(void) { return &Use3DSound; }
