// Lens flares: up to eight overlay sprites strung along the line from the
// sun's screen position through the screen centre, fading with what covers
// the sun.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "TW_LevelInfo.h"

// Makes the sprites of the record's flares, up to the first empty texture
// name (the count becomes that number); each material is named prefix and
// the flare's number. A flare whose picture does not load has no sprite.
KX_API void KX_CreateLensFlares(TW_LensFlares* flares, const char* prefix);
// Frees the sprites, their textures and materials.
KX_API void KX_FreeLensFlare(TW_LensFlares* flares);
// The back buffer's pixel at (x, y) of the current viewport as stored (16 or
// 32 bits); 0 outside the viewport or when the buffer cannot be locked.
KX_API uint32_t KX_ReadBackBufferPixel(int32_t x, int32_t y);
