// Off-screen surfaces, the 2D drawing destination and the material palette.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

// An off-screen picture: a Direct3D image surface in system memory, usually
// D3DFMT_P8 (one palette index per pixel).
typedef IDirect3DSurface8 KX_Surface;

// Surfaces.
KX_API KX_Surface* KX_AllocateSurface(int32_t width, int32_t height, int32_t format);
KX_API int32_t KX_GetSurfaceWidth(KX_Surface* surface);
KX_API int32_t KX_GetSurfaceHeight(KX_Surface* surface);
KX_API void KX_FreeSurface(KX_Surface* surface);
KX_API void* KX_LockSurface(KX_Surface* surface, int32_t* pitch);
KX_API void KX_UnlockSurface(KX_Surface* surface);
// Copies the inclusive rectangle (x1, y1)-(x2, y2), corners in either order,
// of source to (destX, destY) of destination.
KX_API void KX_CopySurfaceRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* source,
                               int32_t destX, int32_t destY, KX_Surface* destination);

// The 2D destination.
KX_API void KX_SetDest(KX_Surface* surface);
KX_API void* KX_OpenDest(void);
KX_API void KX_CloseDest(void);
KX_API void SetDestTextForeground(uint8_t colour);
KX_API void SetDestTextBackground(uint8_t colour);
KX_API void SetDestTextTransparent(int16_t transparent);
// Copies the whole 8-bit source scaled into (x1, y1)-(x2, y2) of the locked
// destination, clipped; with transparent set, source bytes 0 are skipped.
KX_API void KX_StretchToDest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* source,
                             int32_t transparent);
// Formats like printf (at most 251 characters, longer texts are cut) and
// draws the text at (x, y) of the destination.
KX_API void KX_printf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The material palette: colours registered by the model readers, turned into
// materials with shade ramps.
#define KX_MATERIAL_COLORS 256
KX_API int32_t KX_BaseMaterialNumber;  // material index of the first palette material
KX_API int32_t KX_BaseMaterialColor;   // first colour entry the model readers fill

KX_API void KX_CreateMaterialPalette(void);
KX_API void KX_MakePaletteMaterial(int32_t i, int32_t n, int32_t red, int32_t green, int32_t blue);
KX_API int32_t* KX_GetBaseMaterialNumber(void);
KX_API int32_t* KX_GetBaseMaterialColor(void);
