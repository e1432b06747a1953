/*
 * Describes how colours are packed for the back buffer, keeps the 2D clip rectangle and clears
 * viewports through the Direct3D device. The pixel layout depends on both the surface's format and
 * the screen depth in KX_Globals, so it has to be found again when either changes. Clip edges are
 * held twice, as integers in KX_Dest and as 16.16 values here, and must be set together.
 */
#include "KXGFX.h"

#include "KX_Globals.h"
#include "KX_Log.h"

KX_PixelFormat KX_BackBufferFormat;

namespace {

// 16.16 copies of the clip edges for the fixed-point drawing loops.
int32_t clipLeftFixed, clipTopFixed, clipRightFixed, clipBottomFixed;

// Five bits without deep give mask 31 and loss 3.
KX_PixelChannel Channel(int32_t bits, int32_t shift, bool deep) {
  return {(1u << bits) - 1, deep ? 0 : 8 - bits, shift};
}

}  // namespace

KX_API int32_t KX_FindPixelFormat(KX_Surface* surface) {
  // Zeroed so that a null surface falls to the default 8-bit layout.
  D3DSURFACE_DESC desc{};
  if (surface) surface->GetDesc(&desc);
  const bool deep = KX_Globals.ScreenBPP == 32;
  KX_PixelFormat& f = KX_BackBufferFormat;
  f.Format = int32_t(desc.Format);
  switch (desc.Format) {
    case D3DFMT_R5G6B5:
      f.Red = Channel(5, 11, deep);
      f.Green = Channel(6, 5, deep);
      f.Blue = Channel(5, 0, deep);
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      f.Red = Channel(5, 10, deep);
      f.Green = Channel(5, 5, deep);
      f.Blue = Channel(5, 0, deep);
      break;
    default:
      f.Red = Channel(8, 16, true);
      f.Green = Channel(8, 8, true);
      f.Blue = Channel(8, 0, true);
      break;
  }
  if (KX_Settings.LogEnabled)
    KX_LogMessage("Pixel Format is: %i, %i red, %i green, %i blue", f.Format, f.Red.Shift, f.Green.Shift,
                  f.Blue.Shift);
  return 1;
}

KX_API void KXGFX_Clip(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  KX_Dest.ClipLeft = left;
  KX_Dest.ClipTop = top;
  KX_Dest.ClipRight = right;
  KX_Dest.ClipBottom = bottom;
  // Shifting as unsigned keeps negative edges well defined: -1 becomes -65536.
  clipLeftFixed = int32_t(uint32_t(int32_t(left)) << 16);
  clipTopFixed = int32_t(uint32_t(int32_t(top)) << 16);
  clipRightFixed = int32_t(uint32_t(int32_t(right)) << 16);
  clipBottomFixed = int32_t(uint32_t(int32_t(bottom)) << 16);
}

KX_API void KX_ClearViewportOpt(KX_Viewport* viewport, int32_t flags) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device || !viewport) return;
  DWORD clear = 0;
  // Bits 1 and 2 mean the reverse of Direct3D's own values, so flags cannot be passed straight
  // through.
  if (flags & 2) clear |= D3DCLEAR_TARGET;
  if (flags & 1) clear |= D3DCLEAR_ZBUFFER;
  if (flags & 4) clear |= D3DCLEAR_STENCIL;
  if (!clear) return;
  // Viewport edges are inclusive but D3DRECT's far edges are not: 0 to 639 becomes 0 to 640.
  const D3DRECT rect = {viewport->X1, viewport->Y1, viewport->X2 + 1, viewport->Y2 + 1};
  const HRESULT hr = device->Clear(1, &rect, clear, KX_Globals.DrawColor >> 8, 1.0f, 0);
  if (FAILED(hr)) {
    if (KX_Settings.LogEnabled) KX_LogD3DError(hr);
    KX_FatalError("Clear failed", "");
  }
}
