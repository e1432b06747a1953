/*
 * Creates, measures, locks and copies Direct3D image surfaces, keeps the one surface that 2D
 * drawing goes to, and turns registered colours into materials with shade ramps. KX_SetDest
 * chooses the 2D target, KX_OpenDest locks it and records the pixel address and pitch that
 * KX_StretchBitsToDest needs, and KX_CloseDest unlocks it. KX_StretchToDest wraps the same copy in
 * a lock of its source surface. On the palette side, KX_CreateMaterialPalette divides the colour
 * table among the registered colours and calls KX_MakePaletteMaterial for each one it takes.
 */
#include "KX_Surface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KXGFX.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_MaterialInternal.h"
#include "KX_SurfaceInternal.h"

KX_DestRecord KX_Dest;

int32_t KX_BaseMaterialNumber;
int32_t KX_BaseMaterialColor;
uint8_t MaterialColors[KX_MATERIAL_COLORS][3];
int32_t NumMaterialColors;

// Until a model reader registers a colour, it has neither texture nor
// environment map.
int32_t MaterialColorTextures[KX_MATERIAL_COLORS] = {};
int32_t MaterialColorEnvMaps[KX_MATERIAL_COLORS] = {};
namespace {
// Runs during static initialisation, purely for its effect on the two tables. Zero would pass for
// a valid index in KX_MakePaletteMaterial, so every entry must start at -1.
const bool kColourTablesReset = [] {
  for (int32_t i = 0; i < KX_MATERIAL_COLORS; ++i) {
    MaterialColorTextures[i] = -1;
    MaterialColorEnvMaps[i] = -1;
  }
  return true;
}();
}  // namespace

// Hands out the variable's address, so a caller can move the base as well as read it.
int32_t* KX_GetBaseMaterialNumber(void) { return &KX_BaseMaterialNumber; }
int32_t* KX_GetBaseMaterialColor(void) { return &KX_BaseMaterialColor; }

// --- Surfaces ----------------------------------------------------------------

namespace {

// A null surface or a failed query gives false, which the size getters turn into 0.
// KX_CopySurfaceRect relies on that 0 to give up early.
bool Describe(KX_Surface* surface, D3DSURFACE_DESC* desc) {
  return surface && SUCCEEDED(surface->GetDesc(desc));
}

}  // namespace

// Returns null for a size below 1, a missing device or a failed creation. On success the caller
// holds the reference and gives it back through KX_FreeSurface.
KX_Surface* KX_AllocateSurface(int32_t width, int32_t height, int32_t format) {
  KX_LOG("Allocate Surface: w %i  h %i", width, height);
  if (width < 1 || height < 1) return nullptr;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return nullptr;
  KX_Surface* surface = nullptr;
  const HRESULT hr = device->CreateImageSurface((UINT)width, (UINT)height, (D3DFORMAT)format, &surface);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    return nullptr;
  }
  return surface;
}

int32_t KX_GetSurfaceWidth(KX_Surface* surface) {
  D3DSURFACE_DESC desc{};
  return Describe(surface, &desc) ? (int32_t)desc.Width : 0;
}

int32_t KX_GetSurfaceHeight(KX_Surface* surface) {
  D3DSURFACE_DESC desc{};
  return Describe(surface, &desc) ? (int32_t)desc.Height : 0;
}

void KX_FreeSurface(KX_Surface* surface) {
  if (surface) surface->Release();
}

// Locks the whole surface for reading and writing. The pitch is written only on success and may
// exceed the width, so rows must be stepped by it. Each successful lock needs a KX_UnlockSurface.
void* KX_LockSurface(KX_Surface* surface, int32_t* pitch) {
  if (!surface) return nullptr;
  D3DLOCKED_RECT locked{};
  const HRESULT hr = surface->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    return nullptr;
  }
  if (pitch) *pitch = locked.Pitch;
  return locked.pBits;
}

void KX_UnlockSurface(KX_Surface* surface) {
  if (surface) surface->UnlockRect();
}

void KX_CopySurfaceRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* source, int32_t destX,
                        int32_t destY, KX_Surface* destination) {
  if (!source || !destination || !KX_Globals.Device) return;
  const int32_t maxX = KX_GetSurfaceWidth(source) - 1;
  const int32_t maxY = KX_GetSurfaceHeight(source) - 1;
  if (maxX < 0 || maxY < 0) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Only the source corners are clamped; the destination point stays where the caller put it.
  x1 = std::clamp(x1, 0, maxX);
  x2 = std::clamp(x2, 0, maxX);
  y1 = std::clamp(y1, 0, maxY);
  y2 = std::clamp(y2, 0, maxY);
  // RECT excludes its right and bottom edges, so the inclusive columns 0 to 9 become 0 to 10.
  const RECT rect{x1, y1, x2 + 1, y2 + 1};
  const POINT point{destX, destY};
  const HRESULT hr = KX_Globals.Device->CopyRects(source, &rect, 1, destination, &point);
  if (FAILED(hr)) {
    KX_LOG("Source (%d,%d,%d,%d)     Dest (%d,%d)", (int)rect.left, (int)rect.top, (int)rect.right, (int)rect.bottom,
           (int)destX, (int)destY);
    KX_LOG_D3D(hr);
  }
}

// --- The 2D destination ---------------------------------------------------------

void KX_SetDest(KX_Surface* surface) {
  // A null surface keeps the current target and its size, so the call then only resets the clip
  // rectangle to the full area.
  if (surface) {
    // No reference is taken here, so the surface must outlive its use as the destination.
    KX_Dest.Surface = surface;
    KX_Dest.Width = KX_GetSurfaceWidth(surface);
    KX_Dest.Height = KX_GetSurfaceHeight(surface);
  }
  KX_Dest.ClipLeft = 0;
  KX_Dest.ClipTop = 0;
  // The clip edges are inclusive: a width of 640 gives 639.
  KX_Dest.ClipRight = KX_Dest.Width - 1;
  KX_Dest.ClipBottom = KX_Dest.Height - 1;
}

// A failed lock leaves Bits null and Pitch 0, and KX_StretchBitsToDest then draws nothing.
void* KX_OpenDest(void) {
  int32_t pitch = 0;
  void* bits = KX_LockSurface(KX_Dest.Surface, &pitch);
  KX_Dest.Bits = static_cast<uint8_t*>(bits);
  KX_Dest.Pitch = bits ? pitch : 0;
  return bits;
}

// Unlocks whatever surface is set now, so the destination must not be changed between KX_OpenDest
// and this call.
void KX_CloseDest(void) { KX_UnlockSurface(KX_Dest.Surface); }

void SetDestTextForeground(uint8_t colour) { KX_Dest.TextForeground = colour; }
void SetDestTextBackground(uint8_t colour) { KX_Dest.TextBackground = colour; }
void SetDestTextTransparent(int16_t transparent) { KX_Dest.TextTransparent = transparent; }

void KX_StretchBitsToDest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* source,
                          int32_t sourcePitch, int32_t sourceWidth, int32_t sourceHeight,
                          int32_t transparent) {
  if (!source || sourceWidth < 1 || sourceHeight < 1 || !KX_Dest.Bits) return;
  // Both corners belong to the target, hence the 1. The 64-bit subtraction keeps far-apart corners
  // from overflowing.
  const int64_t targetWidth = std::llabs((int64_t)x2 - x1) + 1;
  const int64_t targetHeight = std::llabs((int64_t)y2 - y1) + 1;
  // 16.16 steps through the source per target pixel.
  const int64_t stepX = ((int64_t)sourceWidth << 16) / targetWidth;
  // 64 source rows over 128 target rows give 32768, half a source row per step. The division
  // rounds down, so even the last target row maps to a row inside the source.
  const int64_t stepY = ((int64_t)sourceHeight << 16) / targetHeight;

  // The clip rectangle, kept inside the destination's pixels.
  const int64_t clipLeft = std::max<int64_t>(KX_Dest.ClipLeft, 0);
  const int64_t clipTop = std::max<int64_t>(KX_Dest.ClipTop, 0);
  const int64_t clipRight = std::min<int64_t>(KX_Dest.ClipRight, (int64_t)KX_Dest.Width - 1);
  const int64_t clipBottom = std::min<int64_t>(KX_Dest.ClipBottom, (int64_t)KX_Dest.Height - 1);

  int64_t startX = x1, startY = y1;
  int64_t width = targetWidth, height = targetHeight;
  int64_t sourceX0 = 0, sourceY = 0;  // 16.16
  if (startX < clipLeft) {
    // Pixels cut off on the left must also be skipped in the source, or the picture would slide.
    // With x1 at -10, the clip at 0 and a step of 32768, the copy starts at 327680, which is
    // source column 5.
    const int64_t skip = clipLeft - startX;
    sourceX0 = skip * stepX;
    width -= skip;
    startX = clipLeft;
  }
  if (startY < clipTop) {
    const int64_t skip = clipTop - startY;
    sourceY = skip * stepY;
    height -= skip;
    startY = clipTop;
  }
  // A target starting at 600 and 100 wide, clipped at 639, keeps 40 columns. One starting at 700
  // gets -60, which the test below rejects.
  if (startX + width - 1 > clipRight) width = clipRight - startX + 1;
  if (startY + height - 1 > clipBottom) height = clipBottom - startY + 1;
  if (!(x2 > clipLeft && y2 > clipTop) || width < 1 || height < 1) return;

  for (int64_t row = 0; row < height; ++row, sourceY += stepY) {
    // The shift drops the fraction, so the nearest lower source row is repeated or skipped without
    // blending.
    const uint8_t* from = source + (sourceY >> 16) * sourcePitch;
    uint8_t* to = KX_Dest.Bits + (startY + row) * KX_Dest.Pitch + startX;
    int64_t sx = sourceX0;
    if (transparent) {
      for (int64_t x = 0; x < width; ++x, sx += stepX) {
        // The source position advances even when a 0 byte is skipped, so the pixels after it stay
        // in their columns.
        const uint8_t v = from[sx >> 16];
        if (v) to[x] = v;
      }
    } else {
      for (int64_t x = 0; x < width; ++x, sx += stepX) to[x] = from[sx >> 16];
    }
  }
}

void KX_StretchToDest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* source, int32_t transparent) {
  if (!source) {
    KX_LOG("ERROR - Attempt to resize NULL Surface");
    return;
  }
  const int32_t width = KX_GetSurfaceWidth(source);
  const int32_t height = KX_GetSurfaceHeight(source);
  int32_t pitch = 0;
  // Only the source is locked here; the destination must already be open through KX_OpenDest. Past
  // this point the source is unlocked again even if clipping leaves nothing to draw.
  auto* bits = static_cast<const uint8_t*>(KX_LockSurface(source, &pitch));
  if (!bits) return;
  KX_StretchBitsToDest(x1, y1, x2, y2, bits, pitch, width, height, transparent);
  KX_UnlockSurface(source);
}

void KX_printf(int32_t x, int32_t y, const char* format, ...) {
  char text[252];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KXGFX_OutTextXY(x, y, text);
}

// --- Material palette -----------------------------------------------------------

void KX_MakePaletteMaterial(int32_t i, int32_t n, int32_t red, int32_t green, int32_t blue) {
  const int32_t index = KX_BaseMaterialNumber + i;
  // i also indexes the texture and environment map tables, so it is checked separately from the
  // material index.
  if (index < 0 || i < 0 || i >= KX_MATERIAL_COLORS) return;
  // Grow as often as the index needs, not only once.
  while (index > KX_Globals.MaterialCount - 2) {
    // If the table cannot grow, the material is left unwritten. The loop ends with index at most
    // MaterialCount - 2, so the table's last entry is not used here.
    if (!KX_GrowMaterialTable()) return;
  }
  // Taken after the growth loop, so that it points into the table as it stands then.
  KX_Material* m = &KX_Globals.MaterialTable[index];
  // An environment map takes priority over a texture registered for the same colour; with neither,
  // the material is a plain colour.
  if (MaterialColorEnvMaps[i] >= 0) {
    KX_SetMaterialMethod(m, 8);
    KX_SetMaterialEnvironmentMap(m, 1);
    KX_SetMaterialEnvironmentAxis(m, 2);
    KX_SetMaterialTexture(m, MaterialColorEnvMaps[i]);
  } else if (MaterialColorTextures[i] < 0) {
    KX_SetMaterialMethod(m, 5);
    KX_SetMaterialTexture(m, 0);
  } else {
    KX_SetMaterialMethod(m, 45);
    KX_SetMaterialTexture(m, MaterialColorTextures[i]);
  }
  m->PaletteShades = n - 2;
  // Must match the ramp layout in KX_CreateMaterialPalette: with base 15 and n 24, colour 2 starts
  // at entry 63.
  m->PaletteBase = (uint8_t)(n * i + KX_BaseMaterialColor);
  // Widens the 6-bit component towards the 8-bit range: 63 becomes 252.
  m->Color[0] = (float)(red * 4);
  m->Color[1] = (float)(green * 4);
  m->Color[2] = (float)(blue * 4);
  m->Alpha = 255.0f;
  // The four values form a 2x2 identity matrix, which leaves bump offsets unrotated and unscaled.
  m->BumpMatrix[0] = 1.0f;
  m->BumpMatrix[1] = 0.0f;
  m->BumpMatrix[2] = 0.0f;
  m->BumpMatrix[3] = 1.0f;
  m->BumpScale = 1.0f;
}

void KX_CreateMaterialPalette(void) {
  const int32_t base = KX_BaseMaterialColor;
  if (base < 0 || base >= KX_MATERIAL_COLORS) return;
  // With nothing registered, a single white entry at full 6-bit brightness stands in, so there is
  // at least one ramp and count cannot be zero.
  if (NumMaterialColors <= 0) {
    MaterialColors[base][0] = MaterialColors[base][1] = MaterialColors[base][2] = 63;
    NumMaterialColors = 1;
  }
  // Only the entries from the base to the table's end can be registered.
  const int32_t count = std::min(NumMaterialColors, KX_MATERIAL_COLORS - base);
  // Equal ramp length for each colour: base 15 with 10 colours gives 24. The ramps end at entry
  // 254 at the latest, leaving 255 untouched. If n comes out as 0, the inner loop does not run and
  // nothing is divided by it.
  const int32_t n = (255 - base) / count;
  // The ramps are written over the registered colours: take them first.
  uint8_t colours[KX_MATERIAL_COLORS][3];
  // The second colour sits at base + 1, which the first ramp overwrites as soon as j reaches 1.
  memcpy(colours, MaterialColors[base], (size_t)count * 3);
  for (int32_t i = 0; i < count; ++i) {
    KX_MakePaletteMaterial(i, n, colours[i][0], colours[i][1], colours[i][2]);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t entry = base + i * n + j;
      if (entry >= KX_MATERIAL_COLORS) break;
      // Runs from 0 to just under 1, so each ramp starts black and stops short of the registered
      // colour: with n 25, a component of 63 ends at 60.
      const float f = (float)j / (float)n;
      for (int c = 0; c < 3; ++c) MaterialColors[entry][c] = (uint8_t)(int32_t)((float)colours[i][c] * f);
    }
  }
}
