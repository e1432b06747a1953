#include "CD_Audio.h"

CD_GlobalsRecord CD_Globals;

CD_GlobalsRecord* KX_GetCDGlobals(void) { return &CD_Globals; }
