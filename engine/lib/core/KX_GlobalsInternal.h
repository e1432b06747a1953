// Inside the engine: the float-to-integer rounding every stage shares.
#pragma once

#include <cmath>
#include <cstdint>

#include "KX_Globals.h"

// The engine's float-to-integer rounding: to nearest, ties to even (the
// processor's default mode), not truncation.
inline int32_t KX_RoundFloat(float v) {
  KX_FCNV = v;
  KX_ICNV = (int32_t)std::lrintf(KX_FCNV);
  return KX_ICNV;
}
