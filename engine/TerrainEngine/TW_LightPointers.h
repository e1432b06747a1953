// The editor's light pointers: a small model standing above every terrain
// cell of the rectangle the editor marks.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// The edit rectangle in terrain cells (columns x, rows y, either order);
// the editor sets EditRectangleValid while they hold.
KX_API int32_t EditX0;
KX_API int32_t EditX1;
KX_API int32_t EditY0;
KX_API int32_t EditY1;
KX_API int32_t EditRectangleValid;

// Loads "pointer.kxo" from the start folder with its entity; a missing
// model or entity is fatal. Called by the editor, never by the game.
KX_API void TW_LoadLightPointers(void);
// Frees the pointer entity and model; nothing when none is loaded.
KX_API void TW_FreeLightPointers(void);
// Draws a pointer 50 units above every cell of the edit rectangle; nothing
// while the rectangle is not valid, without pointers or without a terrain.
KX_API void TW_DrawLightPointers(void);

