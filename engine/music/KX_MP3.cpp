#include "KX_MP3.h"

KXMP3_GlobalsRecord KXMP3_Globals;

KXMP3_GlobalsRecord* KX_GetMP3Globals(void) { return &KXMP3_Globals; }
