// Least stand-ins for freeing a level and drawing the world frame, until
// "World: packages and object descriptions, level loading and freeing,
// entity drawing and the world frame" replaces them: no level is ever loaded
// yet, so there is nothing to free or draw.
#include "TW_World.h"

void TW_FreeLevel(void) {}

void TW_DrawWorld(float) {}
