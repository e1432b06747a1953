// Lights and light lists.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Light;

struct KX_LightList {
  int32_t NumUsed;
  int32_t NumAllocated;
  KX_Light* LightArray;
};

// Stores the ambient colour (0-255 per channel) and loads it into the device.
KX_API void KX_SetAmbientLight(float r, float g, float b);
