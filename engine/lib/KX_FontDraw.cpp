// Texture fonts: the current font and its scale, spacing, depth and colour,
// letter sizes, and glyphs drawn as overlays of their page's sprite.
#include <algorithm>
#include <cmath>

#include "KX_Font.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Overlay.h"

namespace {

constexpr float kPageTexels = 256.0f;
// Sizes and positions beyond this many pixels come only from broken files.
constexpr float kMaxPixels = float(1 << 20);

// The glyph of a code within the current font's range, else null.
const KX_FontGlyph* GlyphOf(int32_t character) {
  const KX_Font* font = KX_Globals.CurrentFont;
  if (!font || character < 0 || uint32_t(character) < font->First || uint32_t(character) > font->Last) return nullptr;
  return &font->Glyphs[character];
}

// Truncation toward zero of a value a file may make anything (NaN gives 0).
int32_t Trunc(float v) {
  if (v > -kMaxPixels && v < kMaxPixels) return int32_t(v);
  return v > 0 ? int32_t(kMaxPixels) : v < 0 ? -int32_t(kMaxPixels) : 0;
}

// Texels across and down on a 256 x 256 page.
int32_t GlyphWidth(const KX_FontGlyph& g) { return Trunc((g.Right - g.Left) * kPageTexels); }
int32_t GlyphHeight(const KX_FontGlyph& g) { return Trunc((g.Bottom - g.Top) * kPageTexels); }

int32_t Advance(const KX_FontGlyph& g) { return Trunc(float(GlyphWidth(g) - 1) * KX_Globals.FontScale + float(KX_Globals.FontSpacing)); }

// The sprite's faces take the glyph's corners: (right, bottom), (left,
// bottom), (right, top), then (right, top), (left, bottom), (left, top).
void SetGlyphCorners(KX_Object* sprite, const KX_FontGlyph& g) {
  if (!sprite || sprite->NumSegments < 1 || sprite->Segments[0].NumFaces < 2) return;
  KX_Face* faces = sprite->Segments[0].Faces;
  const float u[2][3] = {{g.Right, g.Left, g.Right}, {g.Right, g.Left, g.Left}};
  const float v[2][3] = {{g.Bottom, g.Bottom, g.Top}, {g.Top, g.Bottom, g.Top}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) faces[f].U[c] = u[f][c], faces[f].V[c] = v[f][c];
}

}  // namespace

KX_API void KX_SetFont(KX_Font* font) { KX_Globals.CurrentFont = font; }
KX_API void KX_SetFontScale(float scale) { KX_Globals.FontScale = scale; }
KX_API void KX_SetFontSpacing(int32_t pixels) { KX_Globals.FontSpacing = pixels; }
KX_API void KX_SetFontDepth(float depth) { KX_Globals.FontDepth = depth; }

KX_API void KX_SetFontColor(uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* colour = KX_Globals.FontColor;
  colour[0] = red, colour[1] = green, colour[2] = blue;
}

KX_API int32_t KX_GetLetterWidth(int32_t character) {
  const KX_FontGlyph* g = GlyphOf(character);
  return g ? GlyphWidth(*g) + KX_Globals.FontSpacing - 1 : 0;
}

KX_API int32_t KX_GetLetterHeight(int32_t character) {
  const KX_FontGlyph* g = GlyphOf(character);
  return g ? GlyphHeight(*g) - 1 : 0;
}

KX_API int32_t KX_FontPrintChar(int32_t x, int32_t y, float depth, int32_t character) {
  const KX_FontGlyph* g = GlyphOf(character);
  if (!g) return 0;
  const KX_Font* font = KX_Globals.CurrentFont;
  // A page past the table, or one whose picture did not load, draws nothing.
  const KX_FontPage* page = font->Pages && g->Page < font->NumPages ? &font->Pages[g->Page] : nullptr;
  if (page && page->Overlay) {
    SetGlyphCorners(page->Sprite, *g);
    const float scale = KX_Globals.FontScale;
    KXGFX_ShowOverlay(page->Overlay, float(x), float(y), float(x) + float(Trunc(float(GlyphWidth(*g) - 1) * scale)),
                      float(y) + float(Trunc(float(GlyphHeight(*g) - 1) * scale)), depth);
  }
  return Advance(*g);
}

KX_API void KX_FontPrint(int32_t x, int32_t y, const char* text) {
  if (!text || !KX_Globals.CurrentFont) return;
  const float saved[3] = {KX_Globals.Ambient[0], KX_Globals.Ambient[1], KX_Globals.Ambient[2]};
  const uint8_t* colour = KX_Globals.FontColor;
  KX_SetAmbientLight(colour[0], colour[1], colour[2]);
  int64_t cursor = x;
  for (const char* c = text; *c; ++c) {
    const int32_t code = uint8_t(*c);
    if (!GlyphOf(code)) continue;
    const int32_t at = int32_t(std::clamp<int64_t>(cursor, INT32_MIN, INT32_MAX));
    cursor += KX_FontPrintChar(at, y, KX_Globals.FontDepth, code);
  }
  // The saved colour comes back as whole numbers.
  KX_SetAmbientLight(float(int32_t(saved[0])), float(int32_t(saved[1])), float(int32_t(saved[2])));
}
