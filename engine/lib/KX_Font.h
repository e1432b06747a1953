// Texture fonts: glyph rectangles on page textures from a library archive's
// font.dat and "fontp<n>.tga" pages, drawn as scaled screen overlays.
#pragma once

#include <cstdint>

#include "KX_Entity.h"
#include "KX_Export.h"
#include "KX_Object.h"

#define KX_FONT_NAME_SIZE 128
#define KX_FONT_GLYPHS 256
#define KX_FONT_MAX_PAGES 256

// One glyph: its page and its rectangle in texture coordinates 0..1.
struct KX_FontGlyph {
  uint32_t Page;
  float Left, Top, Right, Bottom;
};

// A page's texture, material, sprite and overlay entity; -1 and nulls for a
// page whose picture did not load.
struct KX_FontPage {
  int32_t Texture;
  int32_t Material;
  KX_Object* Sprite;
  KX_Entity* Overlay;
};

// The first 5,260 bytes hold font.dat as read.
struct KX_Font {
  char Name[KX_FONT_NAME_SIZE];
  uint32_t NumPages;
  uint32_t First;
  uint32_t Last;
  KX_FontGlyph Glyphs[KX_FONT_GLYPHS];
  KX_FontPage* Pages;
};

KX_API KX_Font* KX_LoadFont(const char* libraryName);
KX_API KX_Entity* KX_FontInitializeOverlay(KX_Font* font, int32_t page);
KX_API void KX_FreeFont(KX_Font* font);

KX_API void KX_SetFont(KX_Font* font);
KX_API void KX_SetFontScale(float scale);
KX_API void KX_SetFontSpacing(int32_t pixels);
KX_API void KX_SetFontDepth(float depth);
KX_API void KX_SetFontColor(uint8_t red, uint8_t green, uint8_t blue);

KX_API int32_t KX_GetLetterWidth(int32_t character);
KX_API int32_t KX_GetLetterHeight(int32_t character);
KX_API int32_t KX_FontPrintChar(int32_t x, int32_t y, float depth, int32_t character);
KX_API void KX_FontPrint(int32_t x, int32_t y, const char* text);
