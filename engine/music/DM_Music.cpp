#include "DM_Music.h"

DM_GlobalsRecord DM_Globals;

DM_GlobalsRecord* KX_GetDMGlobals(void) { return &DM_Globals; }
