// Least stand-in for closing the BSP engine, until "World: BSP level data
// files, shader scripts and stages, level loading and BSP entities" replaces
// it: no BSP level is loaded yet, so there is no work buffer or shader table
// to free.
#include "KXBSP_Close.h"

void KXBSP_CloseEngine(void) {}
