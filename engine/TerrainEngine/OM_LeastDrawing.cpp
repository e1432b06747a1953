// Least stand-ins for what the entity drawing and the world frame call of
// the character particles and the indoor levels, until "Characters: motion
// events, particle systems and files, motion trails, engine particles" and
// "World: BSP face meshes and curved patches, drawing, brush collision,
// dynamic lightmaps and Quake 3 conversion" bring the real ones, which
// replace these weak definitions: BSP entities draw nothing and no character
// particle moves.
#include "KXBSP.h"

void CHR_UpdateParticles(float frameTime);
void KXBSP_RenderEntity(KXBSP_Entity* entity);

__attribute__((weak)) void CHR_UpdateParticles(float) {}
__attribute__((weak)) void KXBSP_RenderEntity(KXBSP_Entity*) {}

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
