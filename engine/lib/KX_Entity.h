// Entities: placed, transformable instances of objects.
#pragma once

#include <cstdint>

#include "KX_Math.h"

// The transform block an entity keeps for itself and for each segment of its
// object.
struct KX_EntitySegment {
  float Position[3];
  float Scale[3];
  float Angles[3];      // degrees, as last set or accumulated
  KX_Matrix Rotation;
  int32_t OrthoCount;   // incremental rotations left before re-orthonormalising
};
