// Inside the texture table: fitting pictures to the device's limits.
#pragma once

#include <cstdint>

#include "KX_Texture.h"

// Fitting to the device's limits; each consumes its input when it makes a
// resized copy and returns what is to be used.
KX_Surface* KX_FitTextureSurface(KX_Surface* surface);
uint8_t* KX_FitTextureBuffer32(uint8_t* pixels, int32_t* width, int32_t* height);
// The size a side of that length gets on this device (limit 0: no limit).
void KX_FitTextureSize(int32_t* width, int32_t* height, int32_t limitW, int32_t limitH);
