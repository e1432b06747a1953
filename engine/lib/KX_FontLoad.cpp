// Texture fonts: reading font.dat and the page pictures from a library
// archive into page textures, materials, sprites and overlay entities.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Font.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Texture.h"

namespace {

constexpr int32_t kPageTextureKind = 4;
constexpr int32_t kOverlayMethod = 20;
constexpr uint8_t kOpaque = 255;

uint32_t ReadU32(KXLIB_File* file) {
  uint8_t b[4] = {};
  KXLIB_fread(b, 1, 4, file);
  return kxp::LE32(b);
}

float ReadF32(KXLIB_File* file) {
  const uint32_t bits = ReadU32(file);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// font.dat field by field; a short file leaves the rest zero.
void ReadFontFile(KXLIB_File* file, KX_Font* font) {
  KXLIB_fread(font->Name, 1, KX_FONT_NAME_SIZE, file);
  font->Name[KX_FONT_NAME_SIZE - 1] = 0;
  font->NumPages = ReadU32(file);
  font->First = ReadU32(file);
  font->Last = ReadU32(file);
  for (KX_FontGlyph& g : font->Glyphs) {
    g.Page = ReadU32(file);
    g.Left = ReadF32(file);
    g.Top = ReadF32(file);
    g.Right = ReadF32(file);
    g.Bottom = ReadF32(file);
  }
  // Codes index 256 records: a larger last code could not be looked up.
  if (font->Last >= KX_FONT_GLYPHS) font->Last = KX_FONT_GLYPHS - 1;
}

void LoadPage(KX_Font* font, int32_t page) {
  KX_FontPage& entry = font->Pages[page];
  entry = KX_FontPage{-1, -1, nullptr, nullptr};
  char name[KX_FONT_NAME_SIZE + 32];
  KX_SetTextureStage(0);
  KX_SetTextureMulti(0);
  KX_SetTextureFormat(kPageTextureKind);
  std::snprintf(name, sizeof name, "fontp%i.tga", page);
  int32_t width = 0, height = 0;
  uint8_t* pixels = KX_LoadTGA(name, &width, &height);
  if (!pixels) return;
  std::snprintf(name, sizeof name, "%stp%i.tga", font->Name, page);
  const int32_t texture = KX_AddTexture32(name, pixels, width, height);
  if (texture < 0) return;
  entry.Texture = texture;
  KX_FontInitializeOverlay(font, page);
}

}  // namespace

KX_API KX_Font* KX_LoadFont(const char* libraryName) {
  KXLIB_OpenLibrary(libraryName);
  KXLIB_File* file = KXLIB_fopen("font.dat");
  if (!file) {
    KXLIB_CloseLibrary();
    return nullptr;
  }
  auto* font = static_cast<KX_Font*>(KX_malloc(sizeof(KX_Font)));
  if (!font) {
    KXLIB_fclose(file);
    KXLIB_CloseLibrary();
    KX_FatalError("Cannot allocate font buffer", " ");
    return nullptr;
  }
  std::memset(font, 0, sizeof *font);
  ReadFontFile(file, font);
  KXLIB_fclose(file);
  // More pages than glyph records could use is no font file of ours.
  if (font->NumPages > KX_FONT_MAX_PAGES) {
    KX_LOG("Font %s refused: %u pages", libraryName, font->NumPages);
    KX_free(font);
    KXLIB_CloseLibrary();
    return nullptr;
  }
  if (font->NumPages) {
    font->Pages = static_cast<KX_FontPage*>(KX_malloc(sizeof(KX_FontPage) * font->NumPages));
    if (!font->Pages) font->NumPages = 0;
  }
  for (uint32_t page = 0; page < font->NumPages; ++page) LoadPage(font, int32_t(page));
  KXLIB_CloseLibrary();
  return font;
}

KX_API KX_Entity* KX_FontInitializeOverlay(KX_Font* font, int32_t page) {
  if (!font || page < 0 || uint32_t(page) >= font->NumPages || !font->Pages) return nullptr;
  KX_FontPage& entry = font->Pages[page];
  KX_Material m{};
  // The name is cut to the material's field (m is zeroed, so it stays terminated).
  char name[KX_FONT_NAME_SIZE + 16];
  std::snprintf(name, sizeof name, "%smat%i", font->Name, page);
  std::memcpy(m.Name, name, std::min(std::strlen(name), sizeof m.Name - 1));
  m.Method = kOverlayMethod;
  m.Texture = entry.Texture;
  for (int32_t& t : m.StageTextures) t = -1;
  m.Alpha = kOpaque;
  entry.Material = KX_AddMaterial(&m);
  if (entry.Material < 0) return nullptr;
  entry.Sprite = KX_AllocSprite(entry.Material);
  if (entry.Sprite) entry.Overlay = KX_CreateEntity(entry.Sprite, "overlay");
  return entry.Overlay;
}

KX_API void KX_FreeFont(KX_Font* font) {
  if (!font) return;
  for (uint32_t page = 0; font->Pages && page < font->NumPages; ++page) {
    KX_FontPage& entry = font->Pages[page];
    if (entry.Overlay) KX_FreeEntity(entry.Overlay);
    if (entry.Sprite) KX_FreeObject(entry.Sprite);
    // By the indices kept: names cut to the material's field may repeat.
    if (entry.Material >= 0) KX_DeleteMaterialByIndex(entry.Material);
    if (entry.Texture >= 0) KX_DeleteTextureByIndex(entry.Texture);
  }
  if (font->Pages) KX_free(font->Pages);
  KX_free(font);
}
