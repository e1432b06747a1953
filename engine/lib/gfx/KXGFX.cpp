/*
 * Keeps the pixel layout of the back buffer and the clip rectangle, and fills rectangles with the
 * current colour through Direct3D clears. Colours travel as words with red in the top byte and 255
 * in the lowest; KXGFX_SetColor stores one, and the clears shift it into Direct3D's order. Lines
 * and outlines are all built from KXGFX_Bar, which clips, while the screen and viewport clears
 * ignore the clip rectangle. KX_FindPixelFormat must have run for the back buffer before
 * KXGFX_PackColour gives words in its layout.
 */
#include "KXGFX.h"

#include <algorithm>

#include "KXGFX_Internal.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_SurfaceInternal.h"

KX_PixelFormat KX_BackBufferFormat;

namespace {

// 16.16 copies of the clip edges for the fixed-point drawing loops.
int32_t g_clipLeftFixed, g_clipTopFixed, g_clipRightFixed, g_clipBottomFixed;

// Describes a channel by its mask before shifting, the low bits lost from an 8-bit value, and its
// position. Five bits at shift 11 give mask 31, loss 3 and shift 11; with deep set the loss is 0.
KX_PixelChannel Channel(int32_t bits, int32_t shift, bool deep) {
  return {(1u << bits) - 1, deep ? 0 : 8 - bits, shift};
}

}  // namespace

namespace {

void KX_FindPixelFormatQuiet(KX_Surface* surface) {
  // The zeroed description makes a null surface fall through to the default case, the layout with
  // eight bits per channel.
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
}

}  // namespace

KX_API int32_t KX_FindPixelFormat(KX_Surface* surface) {
  KX_FindPixelFormatQuiet(surface);
  const KX_PixelFormat& f = KX_BackBufferFormat;
  KX_LOG("Pixel Format is: %i, %i red, %i green, %i blue", f.Format, f.Red.Shift, f.Green.Shift, f.Blue.Shift);
  return 1;
}

KX_API void KXGFX_Clip(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  KX_Dest.ClipLeft = left;
  KX_Dest.ClipTop = top;
  KX_Dest.ClipRight = right;
  KX_Dest.ClipBottom = bottom;
  // The shift is done unsigned because an edge may be negative: -1 becomes 0xFFFF0000, which is
  // -65536, or -1 in 16.16.
  g_clipLeftFixed = int32_t(uint32_t(int32_t(left)) << 16);
  g_clipTopFixed = int32_t(uint32_t(int32_t(top)) << 16);
  g_clipRightFixed = int32_t(uint32_t(int32_t(right)) << 16);
  g_clipBottomFixed = int32_t(uint32_t(int32_t(bottom)) << 16);
}

KX_API uint32_t KXGFX_MakeColor(int32_t red, int32_t green, int32_t blue) {
  // Components are expected in 0 to 255 and are not clamped: 255, 128, 0 gives 0xFF8000FF, but a
  // green of 256 would carry into red.
  return ((uint32_t(red) * 256 + uint32_t(green)) * 256 + uint32_t(blue)) * 256 | 255;
}

KX_API void KXGFX_SetColor(uint32_t colour) { KX_Globals.DrawColor = colour; }

KX_API int32_t GetRGBInfo(KX_Surface* surface, KX_RGBInfo* info) {
  if (!info) return 1;
  // Read through the back buffer's record, which keeps its own contents.
  const KX_PixelFormat saved = KX_BackBufferFormat;
  // This call overwrites the shared record, so it is copied before and put back after. A null
  // surface yields the default layout.
  KX_FindPixelFormatQuiet(surface);
  const KX_PixelFormat f = KX_BackBufferFormat;
  KX_BackBufferFormat = saved;
  info->BlueMask = uint8_t(f.Blue.Mask);
  info->GreenMask = uint8_t(f.Green.Mask);
  info->RedMask = uint8_t(f.Red.Mask);
  info->BlueShift = uint8_t(f.Blue.Shift);
  info->GreenShift = uint8_t(f.Green.Shift);
  info->RedShift = uint8_t(f.Red.Shift);
  return 1;
}

// --- Device fills and clears -----------------------------------------------------

namespace {

// Clears one rectangle (exclusive right and bottom) of the chosen buffers.
HRESULT ClearRect(int32_t left, int32_t top, int32_t right, int32_t bottom, DWORD buffers) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return D3DERR_INVALIDCALL;
  const D3DRECT rect = {left, top, right, bottom};
  // The shift turns 0xRRGGBBFF into 0x00RRGGBB, the order Direct3D expects. Depth is cleared to
  // 1.0, the far end, and stencil to 0.
  return device->Clear(1, &rect, buffers, KX_Globals.DrawColor >> 8, 1.0f, 0);
}

// A clear that fails leaves the frame undefined: the engine stops.
void ClearOrStop(int32_t left, int32_t top, int32_t right, int32_t bottom, DWORD buffers) {
  // A missing device is no reason to stop, so it is caught here before ClearRect would report it
  // as a failure.
  if (!buffers || !KX_Globals.Device) return;
  const HRESULT hr = ClearRect(left, top, right, bottom, buffers);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    KX_FatalError("Clear failed", "");
  }
}

}  // namespace

KX_API void KXGFX_Bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The ends may come in either order. They are swapped before clipping, as the limits apply to
  // the smaller and larger end separately.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, KX_Dest.ClipLeft);
  y1 = std::max(y1, KX_Dest.ClipTop);
  x2 = std::min(x2, KX_Dest.ClipRight);
  y2 = std::min(y2, KX_Dest.ClipBottom);
  if (x1 > x2 || y1 > y2) return;
  // Both ends belong to the bar while Direct3D excludes right and bottom: x from 10 to 19 is
  // passed as 10 and 20, ten pixels.
  const HRESULT hr = ClearRect(x1, y1, x2 + 1, y2 + 1, D3DCLEAR_TARGET);
  if (FAILED(hr)) KX_LOG_D3D(hr);
}

KX_API void KXGFX_HLine(int32_t x1, int32_t x2, int32_t y) { KXGFX_Bar(x1, y, x2, y); }

KX_API void KXGFX_VLine(int32_t x, int32_t y1, int32_t y2) { KXGFX_Bar(x, y1, x, y2); }

KX_API void KXGFX_Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  KXGFX_Bar(x1, y1, x2, y1);
  KXGFX_Bar(x1, y2, x2, y2);
  KXGFX_Bar(x1, y1, x1, y2);
  KXGFX_Bar(x2, y1, x2, y2);
}

KX_API void KXGFX_ClearScreen(void) {
  DWORD buffers = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  if (KX_Settings.UseStencil) buffers |= D3DCLEAR_STENCIL;
  ClearOrStop(0, 0, KX_Globals.ScreenWidth, KX_Globals.ScreenHeight, buffers);
}

KX_API void KX_ClearViewport(KX_Viewport* viewport) {
  // 7 selects target, depth and stencil; 3 leaves out stencil.
  KX_ClearViewportOpt(viewport, KX_Settings.UseStencil ? 7 : 3);
}

KX_API void KX_ClearViewportOpt(KX_Viewport* viewport, int32_t flags) {
  if (!viewport) return;
  DWORD clear = 0;
  if (flags & 2) clear |= D3DCLEAR_TARGET;
  if (flags & 1) clear |= D3DCLEAR_ZBUFFER;
  if (flags & 4) clear |= D3DCLEAR_STENCIL;
  // The viewport's X2 and Y2 are its last column and row, hence the added 1.
  ClearOrStop(viewport->X1, viewport->Y1, viewport->X2 + 1, viewport->Y2 + 1, clear);
}

// --- Shared helpers ----------------------------------------------------------------

uint32_t KXGFX_PackColour(uint32_t word) {
  const KX_PixelFormat& f = KX_BackBufferFormat;
  // Drops the low bits the channel cannot hold, then moves the rest into place. In R5G6B5 at 16
  // bits, 0xFF8000FF gives red 31 << 11 and green 32 << 5, together 0xFC00.
  auto channel = [](uint32_t v, const KX_PixelChannel& c) { return ((v >> c.Loss) & c.Mask) << c.Shift; };
  return channel((word >> 24) & 0xFF, f.Red) | channel((word >> 16) & 0xFF, f.Green) |
         channel((word >> 8) & 0xFF, f.Blue);
}

// Returns 0 when there is no surface, when its description cannot be read, or when the format is
// not listed, so callers must check for 0 before using the size.
int32_t KXGFX_DestPixelBytes(void) {
  D3DSURFACE_DESC desc{};
  if (!KX_Dest.Surface || FAILED(KX_Dest.Surface->GetDesc(&desc))) return 0;
  switch (desc.Format) {
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_R3G3B2:
      return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return 2;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    default:
      return 0;
  }
}

// All four edges are inclusive: a width of 640 limits the right edge to 639. A clip rectangle
// wholly outside the destination gives left above right or top above bottom, which means an empty
// box.
KXGFX_Box KXGFX_DestBox(void) {
  // The clip rectangle should lie inside the destination; a caller's wider one
  // must still not reach past the locked pixels.
  return {std::max(KX_Dest.ClipLeft, 0), std::max(KX_Dest.ClipTop, 0), std::min(KX_Dest.ClipRight, KX_Dest.Width - 1),
          std::min(KX_Dest.ClipBottom, KX_Dest.Height - 1)};
}

