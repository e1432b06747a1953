// The world frame and freeing a level: what the game calls every play frame
// and when it leaves a level.
#pragma once

#include "KX_Export.h"

// Frees the current level: entity and object lists, terrain, music,
// environment, shaders, textures.
KX_API void TW_FreeLevel(void);
// Draws one world frame: reflections, main pass, water, alpha polygons,
// shadows, lens flares, the frame's end.
KX_API void TW_DrawWorld(float frameTime);
// Projects the shadows of moving characters onto the terrain.
KX_API void TW_DrawDynamicShadows(void);
