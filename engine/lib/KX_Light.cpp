#include "KX_Light.h"

#include <cmath>

#include <d3d8.h>

#include "KX_Globals.h"

namespace {

// A colour component truncated to an integer and cut to its low 8 bits; out
// of range values wrap as the engine's integer conversion does, without
// undefined conversions.
uint32_t ColourByte(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return uint32_t(int32_t(v)) & 0xFF;
}

}  // namespace

KX_API void KX_SetAmbientLight(float r, float g, float b) {
  KX_Globals.Ambient[0] = r;
  KX_Globals.Ambient[1] = g;
  KX_Globals.Ambient[2] = b;
  if (KX_Globals.Device)
    KX_Globals.Device->SetRenderState(D3DRS_AMBIENT,
                                      0xFF000000u | ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b));
}
