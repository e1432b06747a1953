// Inside the surfaces: the 2D destination record, the scaled copy on plain
// pixels and the colours of the material palette.
#pragma once

#include <cstdint>

#include "KX_Surface.h"

// The one surface 2D drawing currently targets, with its inclusive clip
// rectangle and text colours. Field order is shared with the 2D drawing code.
struct KX_DestRecord {
  uint8_t TextForeground;
  int16_t TextTransparent;
  uint8_t TextBackground;
  uint8_t* Bits;  // the locked pixels
  int32_t ClipRight;
  int32_t ClipBottom;
  int32_t Width;
  int32_t ClipLeft;
  int32_t ClipTop;
  KX_Surface* Surface;
  int32_t Pitch;  // bytes per row while locked
  int32_t Height;
};

extern KX_DestRecord KX_Dest;

// The scaled copy on plain pixels: source rows of sourcePitch bytes, into
// the locked destination of KX_Dest.
void KX_StretchBitsToDest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* source,
                          int32_t sourcePitch, int32_t sourceWidth, int32_t sourceHeight,
                          int32_t transparent);

// The material palette's colours, textures and environment maps.
extern uint8_t MaterialColors[KX_MATERIAL_COLORS][3];  // 6-bit components
extern int32_t NumMaterialColors;
extern int32_t MaterialColorTextures[KX_MATERIAL_COLORS];  // -1 for none
extern int32_t MaterialColorEnvMaps[KX_MATERIAL_COLORS];   // -1 for none
