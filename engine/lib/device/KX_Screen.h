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

struct IDirect3DSurface8;

// Makes the back buffer the drawing destination again when n is 1.
KX_API void KX_OpenScreen(int32_t n);
// Locks the 2D drawing destination and returns its pixels; KX_EndScreen
// unlocks it.
KX_API void* KX_BeginScreen(void);
KX_API void KX_EndScreen(void);
// Presents the back buffer, recovering a lost device. The argument is not used.
KX_API void KX_Flip(int32_t unused);
// Switches rendering to the surface; a null surface changes nothing.
KX_API void KX_SetRenderTarget(IDirect3DSurface8* surface);

KX_API void KX_OpenViewport(KX_Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags);
KX_API int32_t KX_ResizeViewport(KX_Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Makes the viewport current; returns the device's SetViewport result.
KX_API int32_t KX_SetViewport(KX_Viewport* viewport);
