// Segment and vertex transforms: the per-vertex record the software
// transform fills and the rendering methods colour.
#pragma once

#include <cstdint>

// Fifteen 32-bit words; the clipper interpolates them by position, so the
// order and widths are fixed.
struct KX_TransformedVertex {
  float ScreenX;       // written only when Outcode is 0
  float ScreenY;
  float ViewZ;         // view-space depth
  float LitColor[3];   // red, green, blue, 0-255
  uint16_t LitMaterial;  // material the colour was computed for; 0xFBFF after a transform
  uint16_t Outcode;    // clip outcode
  float LitAlpha;      // 0-255
  float InvZ;          // 1 / ViewZ
  float ProjU;         // texture coordinates (or the second projection)
  float ProjV;
  float Rhw;           // copy of InvZ
  float ViewX;
  uint32_t Reserved;   // carried along, never interpolated
  float ViewY;
};
static_assert(sizeof(KX_TransformedVertex) == 60, "KX_TransformedVertex is fifteen words");
