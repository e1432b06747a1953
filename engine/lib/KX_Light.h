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
