// The screen as a drawing destination, the viewport record and the timer.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Eleven 32-bit words; the caller owns it, the current one is copied into
// KX_Globals.
struct KX_Viewport {
  float Width;
  float Height;
  float CentreX;
  float CentreY;
  int32_t X1;
  int32_t Y1;
  int32_t X2;
  int32_t Y2;
  float HalfWidth;
  float HalfHeight;
  int32_t Flags;
};
