/*
 * Defines the storage behind the engine's exported records, folder names and rounding cells.
 */
#include "KX_Globals.h"

KX_SettingsRecord KX_Settings;
KX_GlobalsRecord KX_Globals;

char origpath[256];
char userpath[256];

float KX_FCNV;
int32_t KX_ICNV;

KX_SettingsRecord* KX_GetSettings(void) { return &KX_Settings; }
KX_GlobalsRecord* KX_GetKXGlobals(void) { return &KX_Globals; }
