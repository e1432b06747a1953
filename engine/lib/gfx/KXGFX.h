// 2D drawing toolkit: colour words, clip rectangle, packing for the back
// buffer's pixel format, fills, clears, lines, blits, screenshots and text.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Screen.h"
#include "KX_Surface.h"

// Masks, one unset byte, then shifts: blue, green, red each.
struct KX_RGBInfo {
  uint8_t BlueMask, GreenMask, RedMask, Unused;
  uint8_t BlueShift, GreenShift, RedShift;
};

// Colour and state.
KX_API uint32_t KXGFX_MakeColor(int32_t red, int32_t green, int32_t blue);
KX_API void KXGFX_SetColor(uint32_t colour);
KX_API int32_t KX_FindPixelFormat(KX_Surface* surface);
KX_API int32_t GetRGBInfo(KX_Surface* surface, KX_RGBInfo* info);
KX_API void KXGFX_Clip(int16_t left, int16_t top, int16_t right, int16_t bottom);

// Device fills and clears.
KX_API void KXGFX_Bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
KX_API void KXGFX_HLine(int32_t x1, int32_t x2, int32_t y);
KX_API void KXGFX_VLine(int32_t x, int32_t y1, int32_t y2);
KX_API void KXGFX_Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
KX_API void KXGFX_ClearScreen(void);
KX_API void KX_ClearViewport(KX_Viewport* viewport);
KX_API void KX_ClearViewportOpt(KX_Viewport* viewport, int32_t flags);

// Surfaces and textures on the screen.
KX_API KX_Surface* KXGFX_NewSurface(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
KX_API void KXGFX_PutSurface(int32_t x, int32_t y, int32_t a, int32_t b, KX_Surface* surface);
KX_API void KXGFX_ResizeTexture(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t extra);
KX_API void KXGFX_PutTexture(int32_t x, int32_t y, int32_t texture, int32_t extra);

// Pixel operations on the 2D destination.
KX_API void KXGFX_Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
KX_API void KXGFX_PutSurface8bit(int32_t x, int32_t y, KX_Surface* surface, const uint8_t* palette,
                                 int32_t transparent);
KX_API void KXGFX_PutSurface24bit(int32_t x, int32_t y, const uint8_t* pixels, int32_t width, int32_t height,
                                  int32_t transparent);
KX_API void KXGFX_ReadRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* surface);

// A world-space line from p1 to p2 (three floats each) in the current
// colour, drawn with the frame by the wire-frame method.
KX_API void KXGFX_3DLine(const float* p1, const float* p2);

// Writes the current viewport as the first free "<baseName><n>.tga".
KX_API void KX_DumpScreenshot(const char* baseName);

// Bitmap text. A null font is the built-in 8 x 8 one.
KX_API int32_t KXGFX_outchar(int32_t character, int32_t x, int32_t y, const uint8_t* font);
KX_API void KXGFX_OutTextXY(int32_t x, int32_t y, const char* text);
KX_API void KXGFX_SetTextForeground(uint32_t colour);
KX_API void KXGFX_SetTextBackground(uint32_t colour);
KX_API void KXGFX_SetTextTransparent(int32_t mode);
