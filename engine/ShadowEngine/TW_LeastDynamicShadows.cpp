// Least stand-in for the terrain's dynamic shadows, until "Shadows: stencil
// shadow volumes, shadow maps, terrain shadows and vegetation detail"
// replaces it: no character casts a shadow on the terrain yet.
#include "TW_World.h"

void TW_DrawDynamicShadows(void) {}
