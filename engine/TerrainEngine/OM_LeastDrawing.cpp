// The stencil shadow volumes' drawing, until "Shadows: stencil shadow
// volumes, shadow maps, terrain shadows and vegetation detail" brings it: no
// device offers a stencil buffer yet, so nothing is ever counted or darkened.
#include "KXSE_Volume.h"

void KXSE_RenderShadowVolume(KXSE_Volume* volume);
void KXSE_RenderVolumes(void (*drawVolumes)(void));
void KXSE_DrawShadow(void);

__attribute__((weak)) void KXSE_RenderShadowVolume(KXSE_Volume*) {}
__attribute__((weak)) void KXSE_RenderVolumes(void (*)(void)) {}
__attribute__((weak)) void KXSE_DrawShadow(void) {}
