// The texture table: records (found by name through an index kept beside
// the table), loading by name, fitting pictures to the device, selecting
// textures into the device's stages, the cache fields and the user textures
// (render targets, cube maps and shadow maps) that have to be made again
// after a device reset.
#include "KX_Texture.h"

#include <d3d8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "KXGFX_Buffer.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_ImageDDS.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_ShaderInternal.h"
#include "KX_SlotIndexInternal.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_TextureFormats.h"
#include "KX_TextureInternal.h"

namespace {

// Keeps the texture table in KX_Globals and everything that fills, finds, binds and empties it. A
// load looks the name up first, reads the file by its extension, then hands the picture to an
// adding function, which takes a record, fits the size and converts the picture for that index. A
// record is free exactly when its Name is null, and changes of Name are reported to the index so
// that look-ups stay true. User slots own their depth surfaces while their colour textures belong
// to table records; release before a device reset and restore after it work from the slots.
constexpr float kTexelScale = 1.0f / 255.0f;
constexpr int32_t kGrowth = 100;
// Sides of a surface when the device names no limit.
constexpr int32_t kDefaultSurfaceLimit = 2048;

// Null is copied as the empty name, so a record made without a name still counts as used. Null
// comes back only when memory runs out.
char* CopyName(const char* name) {
  if (!name) name = "";
  const size_t n = strlen(name) + 1;
  auto* copy = (char*)KX_malloc((uint32_t)n);
  if (copy) memcpy(copy, name, n);
  return copy;
}

bool SameName(const char* a, const char* b) {
  // The casts matter: toupper is undefined for negative char values, which names with bytes above
  // 127 could give.
  for (; *a && *b; ++a, ++b)
    if (toupper((unsigned char)*a) != toupper((unsigned char)*b)) return false;
  // Equal only when both ended together: "wall" against "wall2" stops at the terminator and the
  // '2' and fails.
  return *a == *b;
}

// Checks the range alone: a free record inside the table passes, so callers still test the fields
// they need.
bool ValidIndex(int32_t index) {
  return KX_Globals.Textures && index >= 0 && index < KX_Globals.NumTextures;
}

// --- Index ---------------------------------------------------------------------

// The key a record is found by, as SameName compares it; false for a free record.
bool RecordKey(const KX_Texture& t, std::string& key) {
  // An empty name is a key like others; a null one marks the record free.
  if (!t.Name) return false;
  key = t.Name;
  for (char& c : key) c = (char)toupper((unsigned char)c);
  return true;
}

KX_TableIndex<KX_Texture>& TextureIndex() {
  // Never destroyed: the engine may free its tables while the program exits.
  static auto* index = new KX_TableIndex<KX_Texture>(RecordKey);
  return *index;
}

// May build the index afresh, so it has to be asked before Slots() is read. False sends the caller
// to a walk over the table.
bool Indexed() { return TextureIndex().Describe(KX_Globals.Textures, KX_Globals.NumTextures); }

void RebuildIndex() { TextureIndex().Rebuild(KX_Globals.Textures, KX_Globals.NumTextures); }

// The first free record, -1 when none.
int32_t FirstFreeRecord() { return TextureIndex().FirstFree(KX_Globals.Textures, KX_Globals.NumTextures); }

// The first free record, the table growing when there is none; the record
// is cleared and named. -1 only when memory is exhausted.
int32_t TakeRecord(const char* name) {
  int32_t i = FirstFreeRecord();
  if (i < 0) {
    const int32_t before = KX_Globals.NumTextures;
    // Growing may move the array, so pointers to records taken earlier are stale afterwards; this
    // is why an index is handed out.
    KX_ExpandTextures();
    // KX_ExpandTextures returns nothing; an unchanged count is how its failure shows.
    if (KX_Globals.NumTextures == before) return -1;
    // The new records follow the old ones: a full table of 300 grows to 400 and record 300 is
    // taken.
    i = before;
  }
  KX_Texture* t = &KX_Globals.Textures[i];
  // FreeRecord leaves sizes, stage, format and cache fields behind, and this clears them for the
  // new texture.
  memset(t, 0, sizeof(*t));
  t->Name = CopyName(name);
  // The record is still free with its null name, so the index needs no word of it.
  if (!t->Name) return -1;
  TextureIndex().Note(t);
  return i;
}

// Fixes the stage and format in force at the time of adding; later calls of the setters do not
// reach this record. Both are narrowed to 8 bits.
void Stamp(KX_Texture* t) {
  t->Stage = (uint8_t)KX_Globals.TextureStage;
  t->Format = (uint8_t)KX_Globals.TextureFormat;
}

// Gives back the name, the palette and the reference to the device texture, and leaves the record
// free at the same index. Other records do not move, so their indices stay valid.
void FreeRecord(KX_Texture* t) {
  KX_free(t->Name);
  KX_free(t->Palette);
  if (t->DeviceTexture) t->DeviceTexture->Release();
  t->Name = nullptr;
  t->Palette = nullptr;
  t->DeviceTexture = nullptr;
  // After Name is null, since Note reads the record to decide whether the slot is used.
  TextureIndex().Note(t);
}

// One side fitted: with a power-of-two need the smallest bound of the
// halving series from the limit that is at least the side (and at least 8).
int32_t FitSide(int32_t side, int32_t limit, bool pow2) {
  // Without the power-of-two need the side is just capped. Otherwise, with a limit of 2048, a side
  // of 300 passes 1024 and stops at 512 because 300 > 256; a side of 3000 gives 2048. The results
  // are powers of two only if the limit is one.
  if (!pow2) return side > limit ? limit : side;
  int32_t b = limit;
  for (;;) {
    if (side > b / 2) return b;
    b /= 2;
    if (b < 9) return b;
  }
}

// A copy of an 8-bit surface scaled to the new size, through the 2D
// destination (which is put back as it was), or null. Taking the surface as
// destination clips to the whole of it.
KX_Surface* ScaledSurface(KX_Surface* source, int32_t width, int32_t height) {
  // The source stays the caller's to free; the returned surface is a new one the caller owns.
  KX_Surface* target = KX_AllocateSurface(width, height, D3DFMT_P8);
  if (!target) return nullptr;
  // The whole destination record is saved, since KX_SetDest replaces the one other drawing code
  // may be using.
  const KX_DestRecord saved = KX_Dest;
  KX_SetDest(target);
  if (KX_OpenDest()) {
    // The corners are inclusive, hence width - 1 and height - 1.
    KX_StretchToDest(0, 0, width - 1, height - 1, source, 0);
    KX_CloseDest();
  }
  KX_Dest = saved;
  return target;
}

// A surface of the size filled with one value (an opaque alpha picture).
KX_Surface* FilledSurface(int32_t width, int32_t height, uint8_t value) {
  KX_Surface* s = KX_AllocateSurface(width, height, D3DFMT_P8);
  int32_t pitch = 0;
  auto* bits = s ? (uint8_t*)KX_LockSurface(s, &pitch) : nullptr;
  if (!bits) {
    KX_FreeSurface(s);
    return nullptr;
  }
  // Rows start pitch bytes apart, and pitch may be more than width, so each row is filled on its
  // own.
  for (int32_t y = 0; y < height; ++y) memset(bits + (size_t)y * (size_t)pitch, value, (size_t)width);
  KX_UnlockSurface(s);
  return s;
}

D3DDEVTYPE CurrentDeviceType() {
  const int32_t d = KX_Globals.CurrentDevice;
  // Falls back to the hardware device type when no valid device is chosen or its type is still
  // zero.
  if (d >= 0 && d < KX_MAX_DEVICES && KX_Globals.Devices[d].DeviceType) return (D3DDEVTYPE)KX_Globals.Devices[d].DeviceType;
  return D3DDEVTYPE_HAL;
}

// The file path of a texture name; false when it would not fit.
bool TexturePathOf(const char* name, char* out) {
  const char* prefix = KX_Globals.TexturePath ? KX_Globals.TexturePath : "";
  const size_t a = strlen(prefix), b = strlen(name);
  // The buffer must hold KX_TEXTURE_PATH_MAX + 1 bytes: a path of exactly the maximum still has
  // room for its terminator, which the b + 1 below copies.
  if (a + b > KX_TEXTURE_PATH_MAX) return false;
  memcpy(out, prefix, a);
  memcpy(out + a, name, b + 1);
  return true;
}

KX_UserTexture* Slot(int32_t slot) {
  return slot >= 0 && slot < KX_USER_TEXTURES ? &KX_Globals.UserTextures[slot] : nullptr;
}

// Makes the texture of a user slot (by the slot's kind); -1 on failure.
int32_t CreateUserTexture(int32_t slot, int32_t kind, int32_t width, int32_t height, const char* name);

}  // namespace

// --- Table ---------------------------------------------------------------------

void KX_AllocTextures(int32_t count) {
  // An existing table goes first, with its user textures and shaders, so indices and record
  // pointers from before are void.
  if (KX_Globals.Textures) KX_DeleteAllTextures();
  if (count < 0) count = 0;
  KX_Globals.Textures = TextureIndex().Allocate(count);
  // A failed allocation leaves a null table with a count of 0, which ValidIndex and the loops
  // below treat as empty.
  KX_Globals.NumTextures = KX_Globals.Textures ? count : 0;
}

void KX_ExpandTextures(void) {
  const int32_t n = KX_Globals.NumTextures > 0 ? KX_Globals.NumTextures : 0;
  // Keeps n + kGrowth within 32 bits.
  if (n > INT32_MAX - kGrowth) return;
  KX_Texture* grown = TextureIndex().Grow(KX_Globals.Textures, n, kGrowth);
  // On failure pointer and count both stay as they were, so the old table remains usable.
  if (!grown) return;
  KX_Globals.Textures = grown;
  KX_Globals.NumTextures = n + kGrowth;
}

void KX_DeleteAllTextures(void) {
  // User textures come first because ReleaseSlot finds its record by name in this table; once the
  // table is gone it could not release them.
  KX_ReleaseUserTextures();
  KX_FlushTextureCache();
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i)
    if (KX_Globals.Textures[i].Name) FreeRecord(&KX_Globals.Textures[i]);
  TextureIndex().Free(KX_Globals.Textures);
  KX_Globals.Textures = nullptr;
  KX_Globals.NumTextures = 0;
}

int32_t KX_DeleteTexture(const char* name) {
  // With several records of one name the lowest goes; the others stay and the next one is found
  // from then on.
  const int32_t index = KX_FindTexture(name);
  if (index < 0) return KX_TEXTURE_NOT_FOUND;
  return KX_DeleteTextureByIndex(index);
}

int32_t KX_DeleteTextureByIndex(int32_t index) {
  if (!ValidIndex(index)) return KX_TEXTURE_NOT_FOUND;
  FreeRecord(&KX_Globals.Textures[index]);
  return KX_TEXTURE_DELETED;
}

// --- Adding --------------------------------------------------------------------

int32_t KX_AddTexture(const char* name, KX_Surface* surface) {
  // The surface belongs to this function from here on and is freed on failure too, so the caller
  // must not use it afterwards. The name is not looked up, so adding it twice makes two records,
  // of which KX_FindTexture gives the lower.
  const int32_t i = TakeRecord(name);
  if (i < 0) {
    KX_FreeSurface(surface);
    return KX_TEXTURE_NOT_FOUND;
  }
  Stamp(&KX_Globals.Textures[i]);
  // No picture is not a failure: the name is registered with its stage and format, and
  // KX_SelectTexture passes over it for lack of a device texture.
  if (!surface) return i;
  // Fitting may free the surface and return another, so the size is read from what comes back.
  surface = KX_FitTextureSurface(surface);
  KX_Texture* t = &KX_Globals.Textures[i];
  t->Width = KX_GetSurfaceWidth(surface);
  t->Height = KX_GetSurfaceHeight(surface);
  t->UScale = t->VScale = kTexelScale;
  // The record gets its own copy of 256 x 3 bytes, so a later picture that replaces the engine
  // palette leaves this one alone. If memory runs out, Palette stays null and KX_UpdateTexture
  // does nothing.
  t->Palette = (uint8_t*)KX_malloc(768);
  if (t->Palette) memcpy(t->Palette, KX_Globals.EnginePalette, 768);
  KX_ConvertTexture(surface, &KX_Globals.EnginePalette[0][0], i);
  KX_FreeSurface(surface);
  return i;
}

// Takes over both surfaces and frees them on each way out. A missing colour picture leaves a named
// record without an image.
int32_t KX_AddTextureWithAlpha(const char* name, KX_Surface* colour, KX_Surface* alpha) {
  const int32_t i = TakeRecord(name);
  if (i < 0) {
    KX_FreeSurface(colour);
    KX_FreeSurface(alpha);
    return KX_TEXTURE_NOT_FOUND;
  }
  // Only the stage is recorded here; the format keeps the 0 from TakeRecord's clearing.
  KX_Globals.Textures[i].Stage = (uint8_t)KX_Globals.TextureStage;
  if (!colour) {
    KX_FreeSurface(alpha);
    return i;
  }
  colour = KX_FitTextureSurface(colour);
  const int32_t w = KX_GetSurfaceWidth(colour), h = KX_GetSurfaceHeight(colour);
  // Alpha is fitted by the same rules first, so scaling to the colour picture's size is needed
  // only when the fitted sizes still differ.
  if (alpha) alpha = KX_FitTextureSurface(alpha);
  // The alpha picture must match the colour picture texel for texel: one of
  // another size is scaled to it, and a missing one makes the texture opaque.
  if (alpha && (KX_GetSurfaceWidth(alpha) != w || KX_GetSurfaceHeight(alpha) != h)) {
    KX_Surface* scaled = ScaledSurface(alpha, w, h);
    KX_FreeSurface(alpha);
    alpha = scaled;
  }
  // Also reached when the scaling above ran out of memory, so the texture then turns opaque.
  if (!alpha) alpha = FilledSurface(w, h, 255);
  KX_Texture* t = &KX_Globals.Textures[i];
  t->Width = w;
  t->Height = h;
  t->UScale = t->VScale = kTexelScale;
  if (alpha) KX_ConvertTextureWithAlpha(colour, alpha, &KX_Globals.EnginePalette[0][0], i);
  KX_FreeSurface(colour);
  KX_FreeSurface(alpha);
  return i;
}

// Takes over the pixel buffer, which must come from KX_malloc because it is given back with
// KX_free, here or while fitting.
int32_t KX_AddTexture32(const char* name, uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t i = TakeRecord(name);
  if (i < 0) {
    KX_free(pixels);
    return KX_TEXTURE_NOT_FOUND;
  }
  Stamp(&KX_Globals.Textures[i]);
  if (!pixels) return i;
  // Width and height are updated along with the buffer, and the conversion below needs the fitted
  // pair.
  pixels = KX_FitTextureBuffer32(pixels, &width, &height);
  KX_Texture* t = &KX_Globals.Textures[i];
  t->Width = width;
  t->Height = height;
  t->UScale = t->VScale = kTexelScale;
  KX_ConvertTexture32(pixels, width, height, i);
  KX_free(pixels);
  return i;
}

// Takes over the caller's reference to the device texture: released at once when no record is
// left, otherwise by FreeRecord. The texture is kept as it is, without fitting or conversion.
int32_t KX_AddTextureDDS(const char* name, IDirect3DBaseTexture8* texture, int32_t width, int32_t height) {
  const int32_t i = TakeRecord(name);
  if (i < 0) {
    if (texture) texture->Release();
    return KX_TEXTURE_NOT_FOUND;
  }
  KX_Texture* t = &KX_Globals.Textures[i];
  Stamp(t);
  t->DeviceTexture = texture;
  t->Width = width;
  t->Height = height;
  t->UScale = t->VScale = kTexelScale;
  return i;
}

// --- Loading -------------------------------------------------------------------

int32_t KX_LoadTexture(const char* name) {
  if (!name) return KX_TEXTURE_NOT_FOUND;
  // A name already in the table returns its index without touching the file, so a changed picture
  // is read again only after the old record is deleted.
  const int32_t existing = KX_FindTexture(name);
  if (existing >= 0) return existing;

  char path[KX_TEXTURE_PATH_MAX + 1];
  // A path too long to build is a file that cannot be opened.
  const bool pathOK = TexturePathOf(name, path);
  // The path is still passed to KX_FatalError below, so it must be a terminated string.
  if (!pathOK) path[0] = 0;
  const int32_t kind = pathOK ? KX_GetImageType(path) : KX_IMAGE_UNKNOWN;

  uint8_t palette[768];
  KX_Surface* surface = nullptr;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  bool bits32 = false;
  switch (kind) {
    case KX_IMAGE_PCX:
      KX_DebugMessage("Loading PCX", path);
      surface = KX_LoadPCX(path, palette);
      break;
    case KX_IMAGE_LBM:
      KX_DebugMessage("Loading LBM", path);
      surface = KX_LoadLBM(path, palette);
      break;
    case KX_IMAGE_BMP:
      KX_DebugMessage("Loading BMP", path);
      // Up to 8 bits the picture comes as a surface with a palette; deeper ones come as 32-bit
      // pixels and take the other adding function.
      if (KX_GetBMPBitDepth(path) <= 8) {
        surface = KX_LoadBMP(path, palette);
      } else {
        bits32 = true;
        pixels = KX_LoadBMP32bit(path, &width, &height);
      }
      break;
    case KX_IMAGE_JPG:
      KX_DebugMessage("Loading JPG", path);
      bits32 = true;
      pixels = KX_LoadJPG(path, &width, &height);
      break;
    case KX_IMAGE_TGA:
      KX_DebugMessage("Loading TGA", path);
      bits32 = true;
      pixels = KX_LoadTGA(path, &width, &height);
      break;
    case KX_IMAGE_PNG:
      KX_DebugMessage("Loading PNG", path);
      bits32 = true;
      pixels = KX_LoadPNG(path, &width, &height);
      break;
    case KX_IMAGE_DDS: {
      KX_DebugMessage("Loading DDS", path);
      IDirect3DBaseTexture8* texture = KX_LoadDDSTexture(path, &width, &height);
      // The finished device texture skips the surface and pixel paths below.
      if (texture) return KX_AddTextureDDS(name, texture, width, height);
      if (KX_Settings.FatalMissingTexture) KX_FatalError("Cannot open texture", path);
      // Unlike the other kinds, a DDS file that fails registers no name even when the error
      // handler returns.
      return KX_TEXTURE_NOT_FOUND;
    }
    default:
      break;  // nothing reads it: a failure of the palettised path
  }

  if (surface) {
    // Before KX_AddTexture, which converts with the engine palette and copies it into the record;
    // afterwards the picture would get the previous colours.
    if (KX_Settings.LoadTexturePalette) memcpy(KX_Globals.EnginePalette, palette, sizeof(palette));
    return KX_AddTexture(name, surface);
  }
  if (pixels) return KX_AddTexture32(name, pixels, width, height);

  // Nothing has been registered at this point, so a later call with the same name tries the file
  // again.
  if (!KX_Settings.FatalMissingTexture) return KX_TEXTURE_NOT_FOUND;
  KX_FatalError("Cannot open texture", path);
  // The handler returned: the name is registered without an image.
  return bits32 ? KX_AddTexture32(name, nullptr, 0, 0) : KX_AddTexture(name, nullptr);
}

int32_t KX_LoadTextureWithAlpha(const char* name, const char* alphaName) {
  if (!name) return KX_TEXTURE_NOT_FOUND;
  // Only the colour name is looked up; for a texture already present the alpha name has no effect.
  const int32_t existing = KX_FindTexture(name);
  if (existing >= 0) return existing;

  // Only the palettised kinds carry a colour and an alpha picture.
  auto load = [](const char* file, uint8_t* palette) -> KX_Surface* {
    char path[KX_TEXTURE_PATH_MAX + 1];
    // A null or overlong alpha name gives no picture, which KX_AddTextureWithAlpha turns into an
    // opaque one.
    if (!file || !TexturePathOf(file, path)) return nullptr;
    switch (KX_GetImageType(path)) {
      case KX_IMAGE_PCX: return KX_LoadPCX(path, palette);
      case KX_IMAGE_LBM: return KX_LoadLBM(path, palette);
      case KX_IMAGE_BMP: return KX_LoadBMP(path, palette);
      default: return nullptr;
    }
  };
  // The alpha picture loads its palette into a buffer of its own, so it cannot overwrite the
  // colours about to become the engine palette.
  uint8_t palette[768], alphaPalette[768];
  KX_Surface* colour = load(name, palette);
  KX_Surface* alpha = load(alphaName, alphaPalette);
  if (colour && KX_Settings.LoadTexturePalette) memcpy(KX_Globals.EnginePalette, palette, sizeof(palette));
  // A colour picture that cannot be loaded still gets a named record here, whatever
  // FatalMissingTexture says.
  return KX_AddTextureWithAlpha(name, colour, alpha);
}

void KX_SetTexturePath(const char* text) {
  // Copied before the old one is freed: the text may be the current path.
  char* copy = text ? CopyName(text) : nullptr;
  KX_free(KX_Globals.TexturePath);
  KX_Globals.TexturePath = copy;
}

void KX_SetTextureFormat(int32_t kind) { KX_Globals.TextureFormat = kind; }
void KX_SetTextureStage(int32_t stage) { KX_Globals.TextureStage = stage; }
void KX_SetTextureMulti(int32_t flag) { KX_Globals.TextureMulti = flag; }

// --- Finding -------------------------------------------------------------------

int32_t KX_FindTexture(const char* name) {
  if (!name || !KX_Globals.Textures) return KX_TEXTURE_NOT_FOUND;
  // For an array this file did not allocate the table is walked from the start, so the first match
  // is the lowest slot, as the index would give.
  if (!Indexed()) {
    for (int32_t i = 0; i < KX_Globals.NumTextures; ++i) {
      const char* n = KX_Globals.Textures[i].Name;
      if (n && SameName(n, name)) return i;
    }
    return KX_TEXTURE_NOT_FOUND;
  }
  // Upper-cased just as RecordKey does it, or the key would miss names that SameName calls equal.
  std::string key = name;
  for (char& c : key) c = (char)toupper((unsigned char)c);
  const KX_SlotIndex& slots = TextureIndex().Slots();
  int32_t i = slots.FindLowest(key);
  const char* found = i >= 0 ? KX_Globals.Textures[i].Name : nullptr;
  // The record named by the index must still carry the name; if not, the index is rebuilt from the
  // table and asked once more.
  if (i >= 0 && !(found && SameName(found, name))) {
    // The record was written behind the index's back.
    RebuildIndex();
    i = slots.FindLowest(key);
  }
  return i >= 0 ? i : KX_TEXTURE_NOT_FOUND;
}

int32_t KX_GetImageType(const char* path) {
  if (!path) return KX_IMAGE_UNKNOWN;
  // The dot is sought after the last separator, so "maps.old/wall" has no extension instead of
  // ".old/wall".
  const char* file = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
  const char* dot = strrchr(file, '.');
  if (!dot) return KX_IMAGE_NO_EXTENSION;
  char ext[8];
  const size_t n = strlen(dot);
  // The buffer takes the dot, six letters and the terminator; anything longer matches no kind in
  // the list.
  if (n >= sizeof(ext)) return KX_IMAGE_UNKNOWN;
  for (size_t i = 0; i <= n; ++i) ext[i] = (char)toupper((unsigned char)dot[i]);
  static const struct {
    const char* ext;
    int32_t kind;
  } kKinds[] = {{".PCX", KX_IMAGE_PCX}, {".BLK", KX_IMAGE_BLK}, {".PAK", KX_IMAGE_PAK},
                {".LBM", KX_IMAGE_LBM}, {".IFF", KX_IMAGE_LBM}, {".BMP", KX_IMAGE_BMP},
                {".3DF", KX_IMAGE_3DF}, {".JPG", KX_IMAGE_JPG}, {".TGA", KX_IMAGE_TGA},
                {".DDS", KX_IMAGE_DDS}, {".PNG", KX_IMAGE_PNG}};
  for (const auto& k : kKinds)
    if (strcmp(ext, k.ext) == 0) return k.kind;
  return KX_IMAGE_UNKNOWN;
}

// --- Fitting -------------------------------------------------------------------

void KX_FitTextureSize(int32_t* width, int32_t* height, int32_t limitW, int32_t limitH) {
  // Mip levels other than 1 force powers of two as well, so that the sides halve evenly down the
  // chain.
  const bool pow2 = KX_Settings.Pow2TexturesOnly || KX_Settings.MipMapLevels != 1;
  // Without the power-of-two need a side is still held to the device's
  // limit, which it could not be created beyond.
  *width = FitSide(*width, limitW, pow2);
  *height = FitSide(*height, limitH, pow2);
  // The larger fitted side wins: 512 x 256 becomes 512 x 512.
  if (KX_Settings.SquareTexturesOnly) *width = *height = *width > *height ? *width : *height;
}

// The caller must go on with the returned surface: the one passed in is freed when a scaled copy
// replaces it. If scaling fails the original comes back at its old size.
KX_Surface* KX_FitTextureSurface(KX_Surface* surface) {
  if (!surface) return nullptr;
  const int32_t w = KX_GetSurfaceWidth(surface), h = KX_GetSurfaceHeight(surface);
  int32_t nw = w, nh = h;
  KX_FitTextureSize(&nw, &nh, KX_Settings.MaxTextureWidth > 0 ? KX_Settings.MaxTextureWidth : kDefaultSurfaceLimit,
                    KX_Settings.MaxTextureHeight > 0 ? KX_Settings.MaxTextureHeight : kDefaultSurfaceLimit);
  if (nw == w && nh == h) return surface;
  KX_Surface* scaled = ScaledSurface(surface, nw, nh);
  if (!scaled) return surface;
  KX_FreeSurface(surface);
  return scaled;
}

uint8_t* KX_FitTextureBuffer32(uint8_t* pixels, int32_t* width, int32_t* height) {
  // Without known limits the buffer passes unfitted, while KX_FitTextureSurface falls back to a
  // default limit.
  if (!pixels || KX_Settings.MaxTextureWidth <= 0 || KX_Settings.MaxTextureHeight <= 0) return pixels;
  int32_t nw = *width, nh = *height;
  KX_FitTextureSize(&nw, &nh, KX_Settings.MaxTextureWidth, KX_Settings.MaxTextureHeight);
  if (nw == *width && nh == *height) return pixels;
  uint8_t* resized = KXGFX_ResizeBuffer32(nw, nh, pixels, *width, *height);
  // Width and height are still untouched here, so they describe the buffer that is returned.
  if (!resized) return pixels;
  KX_free(pixels);
  *width = nw;
  *height = nh;
  return resized;
}

// --- Selecting -----------------------------------------------------------------

void KX_SelectTexture(int32_t index) {
  if (!ValidIndex(index)) return;
  KX_Texture* t = &KX_Globals.Textures[index];
  IDirect3DDevice8* device = KX_Globals.Device;
  // Records without an image are skipped, and the stage keeps what was bound before.
  if (!t->DeviceTexture || !device) return;
  int32_t stage = t->Stage;
  // When just one texture can be bound, or the method draws in several passes, the recorded stage
  // is ignored and stage 0 takes the texture of the current pass.
  if (KX_Settings.SingleTextureOnly || KX_Globals.MethodPassCount > 1) stage = 0;
  if (stage >= KX_Settings.MaxSimultaneousTextures) stage = KX_Settings.MaxSimultaneousTextures - 1;
  // Catches a negative stage from the line above, as when MaxSimultaneousTextures is 0.
  if (stage < 0) stage = 0;
  // The palette number is the texture's own index, the same one KX_UpdateTexture fills.
  if (t->Format == 11) device->SetCurrentTexturePalette((UINT)index);
  IDirect3DBaseTexture8* bound =
      KX_Globals.CurrentAdapter != KX_Globals.PrimaryAdapter ? t->SecondDeviceTexture : t->DeviceTexture;
  const HRESULT hr = device->SetTexture((DWORD)stage, bound);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    KX_FatalError("Can't set texture stage", "KXGFX_SelectTexture");
  }
  // KX_FindLRUTexture compares this frame number to find the resident texture unused for longest.
  t->LastUsedFrame = KX_Globals.FrameNumber;
}

void KX_SelectTextureStages(KX_Material* material) {
  if (!material) return;
  auto texture = [material](int32_t i) {
    if (i <= 0) return material->Texture;
    // Number 0 is the base texture and 1 to 7 are StageTextures[0] to [6]; larger numbers are held
    // to the last entry.
    return material->StageTextures[(i > 7 ? 7 : i) - 1];
  };
  const KX_GlobalsRecord& g = KX_Globals;
  if (g.MethodPassCount > 1 && g.MethodUVSetCount != 0 && g.MethodPass != 0) {
    // Passes count from 1 here: pass 1 takes the base texture, pass 2 texture 1 and pass 3 texture
    // 2. With MethodPassFlag set, pass 2 takes texture 2 instead.
    KX_SelectTexture(texture(g.MethodPassFlag && g.MethodPass == 2 ? 2 : g.MethodPass - 1));
    return;
  }
  KX_SelectTexture(texture(0));
  const int32_t last = g.MethodUVSetCount < 7 ? g.MethodUVSetCount : 7;
  // In a single pass with three coordinate sets, textures 0, 1, 2 and 3 are selected; the flag
  // leaves out number 1. Entries that name no valid texture are ignored by KX_SelectTexture.
  for (int32_t i = g.MethodPassFlag ? 2 : 1; i <= last; ++i) KX_SelectTexture(texture(i));
}

void KX_UpdateTexture(int32_t index, int32_t flag) {
  if (!flag || !ValidIndex(index) || !KX_Globals.Device) return;
  const uint8_t* palette = KX_Globals.Textures[index].Palette;
  if (!palette) return;
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    // Scales palette values of 0 to 63 to device bytes: 63 gives 252. The cast keeps the low 8
    // bits, so 64 would wrap to 0.
    entries[i].peRed = (BYTE)(palette[i * 3] * 4);
    entries[i].peGreen = (BYTE)(palette[i * 3 + 1] * 4);
    entries[i].peBlue = (BYTE)(palette[i * 3 + 2] * 4);
    entries[i].peFlags = 0;
  }
  KX_Globals.Device->SetCurrentTexturePalette((UINT)index);
  KX_Globals.Device->SetPaletteEntries((UINT)index, entries);
}

// --- Cache fields --------------------------------------------------------------

void KX_ReleaseTexture(int32_t index) {
  // Clears the cache bookkeeping only; the name, the palette and the device texture stay, and the
  // record can still be selected.
  if (!ValidIndex(index)) return;
  KX_LOG("Releasing texture %i", index);
  KX_Texture* t = &KX_Globals.Textures[index];
  t->Resident = 0;
  t->CacheAddress = 0;
  t->LastUsedFrame = 0;
}

void KX_FlushTextureCache(void) {
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i)
    if (KX_Globals.Textures[i].DeviceTexture) KX_ReleaseTexture(i);
}

int32_t KX_FindNextTextureAddress(int32_t address) {
  const int32_t limit = KX_Settings.TextureMemoryLimit;
  int32_t best = limit;
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i) {
    const KX_Texture& t = KX_Globals.Textures[i];
    // The nearest resident address at or above the one given: with a limit of 1000 and textures at
    // 100 and 400, asking from 200 gives 400 and from 500 gives the limit.
    if (t.Resident && t.CacheAddress >= address && t.CacheAddress < limit && t.CacheAddress < best)
      best = t.CacheAddress;
  }
  return best;
}

int32_t KX_FindLastTexture(void) {
  int32_t found = -1;
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i) {
    const KX_Texture& t = KX_Globals.Textures[i];
    // On equal addresses the later record wins because of >=; -1 means nothing is resident.
    if (t.Resident && (found < 0 || t.CacheAddress >= KX_Globals.Textures[found].CacheAddress)) found = i;
  }
  return found;
}

int32_t KX_FindLRUTexture(void) {
  int32_t found = -1;
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i) {
    const KX_Texture& t = KX_Globals.Textures[i];
    // Strictly less, so among textures last used in the same frame the lowest index is given.
    if (t.Resident && (found < 0 || t.LastUsedFrame < KX_Globals.Textures[found].LastUsedFrame)) found = i;
  }
  return found;
}

int32_t KX_FindMostCommonColor(int32_t) { return 0; }

// --- User textures -------------------------------------------------------------

namespace {

// The display format, checked as a render-target texture format; false (and
// logged) when the device refuses it.
bool DisplayFormat(D3DFORMAT* format) {
  // Zeroed, because the format is handed out even when the mode could not be read; it is then
  // D3DFMT_UNKNOWN.
  D3DDISPLAYMODE mode = {};
  IDirect3DDevice8* device = KX_Globals.Device;
  IDirect3D8* d3d = KX_Globals.D3D;
  HRESULT hr = device ? device->GetDisplayMode(&mode) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr))
    hr = d3d ? d3d->CheckDeviceFormat((UINT)KX_Globals.CurrentAdapter, CurrentDeviceType(), mode.Format,
                                      D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, mode.Format)
             : D3DERR_INVALIDCALL;
  *format = mode.Format;
  if (FAILED(hr)) KX_LOG_D3D(hr);
  return SUCCEEDED(hr);
}

int32_t CreateUserTexture(int32_t slot, int32_t kind, int32_t width, int32_t height, const char* name) {
  KX_UserTexture* u = Slot(slot);
  IDirect3DDevice8* device = KX_Globals.Device;
  // The slot keeps the name to find the texture again after a reset: a name
  // that does not fit its field is refused.
  if (!u || !name || strlen(name) >= KX_USER_TEXTURE_NAME_SIZE || !device || width < 1 || height < 1) return -1;

  D3DFORMAT format = D3DFMT_A8R8G8B8;
  // A shadow map does not ask for the display format and keeps A8R8G8B8. A refused format stops a
  // render texture here, while a cube map leaves the verdict to CreateCubeTexture.
  if (kind != KX_USER_SHADOW_MAP && !DisplayFormat(&format) && kind == KX_USER_RENDER_TEXTURE) return -1;

  // Taken after the checks, so refused arguments leave no record behind; the failures below give
  // it back through FreeRecord.
  const int32_t i = TakeRecord(name);
  if (i < 0) return -1;
  KX_Texture* t = &KX_Globals.Textures[i];
  t->Stage = (uint8_t)KX_Globals.TextureStage;
  t->Format = 0;
  t->Width = width;
  t->Height = height;
  t->UScale = t->VScale = kTexelScale;

  HRESULT hr;
  IDirect3DCubeTexture8* cube = nullptr;
  if (kind == KX_USER_CUBE_MAP) {
    // The width is the edge of all six faces. Textures in the default pool must be released before
    // a device reset, which is why the slot keeps enough to make them again.
    hr = device->CreateCubeTexture((UINT)width, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &cube);
    if (FAILED(hr)) {
      KX_LOG_D3D(hr);
      KX_FatalError("CreateSurface for render texture failed", "KX_CreateCubeMapTexture");
      FreeRecord(t);
      return -1;
    }
    t->DeviceTexture = cube;
  } else {
    IDirect3DTexture8* texture = nullptr;
    hr = device->CreateTexture((UINT)width, (UINT)height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                               &texture);
    if (FAILED(hr)) {
      KX_LOG_D3D(hr);
      FreeRecord(t);
      return -1;
    }
    t->DeviceTexture = texture;
  }

  // The slot is filled only once the colour texture exists; the length check above guarantees that
  // the name fits.
  strcpy(u->Name, name);
  u->InUse = 1;
  u->Kind = kind;
  u->TextureIndex = i;
  u->Width = width;
  u->Height = height;
  u->Stage = KX_Globals.TextureStage;
  u->CubeTexture = cube;  // owned by the texture record
  if (kind == KX_USER_SHADOW_MAP) {
    hr = device->CreateTexture((UINT)width, (UINT)height, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                               &u->ShadowDepthTexture);
    // The slot stays in use with its colour texture even without a depth texture, and the index is
    // still returned. The shadow receivers then bind a null texture.
    if (FAILED(hr)) {
      u->ShadowDepthTexture = nullptr;
      KX_LOG_D3D(hr);
    }
  } else {
    hr = device->CreateDepthStencilSurface((UINT)width, (UINT)height, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                           &u->DepthSurface);
    if (FAILED(hr)) {
      u->DepthSurface = nullptr;
      KX_LOG_D3D(hr);
      KX_FatalError("CreateSurface for texture failed", "KX_CreateRenderTexture");
    }
  }
  return i;
}

// Lets go of what a slot holds on the device; its texture record included.
void ReleaseSlot(KX_UserTexture* u) {
  // Done by name, through the table, which releases the colour texture. Name, kind, size, stage
  // and InUse stay in the slot for KX_RestoreUserTextures.
  KX_DeleteTexture(u->Name);
  if (u->DepthSurface) u->DepthSurface->Release();
  if (u->ShadowDepthTexture) u->ShadowDepthTexture->Release();
  u->DepthSurface = nullptr;
  u->ShadowDepthTexture = nullptr;
  // Cleared without a Release, since the table record held the one reference and has just given it
  // up.
  u->CubeTexture = nullptr;
}

int32_t CreateInSlot(int32_t slot, int32_t kind, int32_t width, int32_t height, const char* name) {
  // A slot taken again gives up its old texture first.
  KX_FreeUserTexture(slot);
  return CreateUserTexture(slot, kind, width, height, name);
}

}  // namespace

int32_t KX_CreateRenderTexture(int32_t slot, int32_t width, int32_t height, const char* name) {
  return CreateInSlot(slot, KX_USER_RENDER_TEXTURE, width, height, name);
}

int32_t KX_CreateShadowMapTexture(int32_t slot, int32_t width, int32_t height, const char* name) {
  return CreateInSlot(slot, KX_USER_SHADOW_MAP, width, height, name);
}

int32_t KX_CreateCubeMapTexture(int32_t slot, int32_t width, int32_t height, const char* name) {
  return CreateInSlot(slot, KX_USER_CUBE_MAP, width, height, name);
}

void KX_FreeUserTexture(int32_t slot) {
  KX_UserTexture* u = Slot(slot);
  if (!u || !u->InUse) return;
  ReleaseSlot(u);
  // This is what separates freeing from releasing: a slot no longer in use is passed over when
  // textures are restored.
  u->InUse = 0;
}

void KX_FreeAllUserSurfaces(void) {
  for (int32_t slot = 0; slot < KX_USER_TEXTURES; ++slot) KX_FreeUserTexture(slot);
}

void KX_UserRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depthSurface) {
  if (!KX_Globals.Device) return;
  const HRESULT hr = KX_Globals.Device->SetRenderTarget(surface, depthSurface);
  if (FAILED(hr)) KX_FatalError(KX_getErrorString(hr), "Cannot set render target");
}

int32_t KX_GetShadowMapSupport(void) {
  IDirect3D8* d3d = KX_Globals.D3D;
  if (!d3d) return 0;
  D3DFORMAT format = (D3DFORMAT)KX_Globals.ScreenFormat;
  // In a window the current desktop format of the adapter is tested instead of the engine's screen
  // format.
  if (KX_Settings.Windowed) {
    D3DDISPLAYMODE desktop = {};
    if (FAILED(d3d->GetAdapterDisplayMode((UINT)KX_Globals.CurrentAdapter, &desktop))) return 0;
    format = desktop.Format;
  }
  // Asks for the same depth-stencil texture format that CreateUserTexture makes for shadow maps,
  // so 1 means the device type offers it.
  return SUCCEEDED(d3d->CheckDeviceFormat((UINT)KX_Globals.CurrentAdapter, CurrentDeviceType(), format,
                                          D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8))
             ? 1
             : 0;
}

// Meant for the time before a device reset: InUse stays set on each slot so that
// KX_RestoreUserTextures knows what to make again. The shaders are released along with the
// textures.
void KX_ReleaseUserTextures(void) {
  for (KX_UserTexture& u : KX_Globals.UserTextures)
    if (u.InUse) ReleaseSlot(&u);
  KX_ReleaseVertexShaders();
  KX_ReleasePixelShaders();
}

void KX_RestoreUserTextures(void) {
  for (int32_t slot = 0; slot < KX_USER_TEXTURES; ++slot) {
    KX_UserTexture& u = KX_Globals.UserTextures[slot];
    if (!u.InUse) continue;
    // CreateUserTexture takes the stage from this global, so the slot's own stage must be put
    // there first.
    KX_Globals.TextureStage = u.Stage;
    char name[KX_USER_TEXTURE_NAME_SIZE];
    // Copied out because CreateUserTexture writes the name back into the slot with strcpy, whose
    // source and destination must not overlap. The texture may land in another record, and
    // TextureIndex is then updated.
    memcpy(name, u.Name, sizeof(name));
    // A slot that cannot be made now stays in use and is tried again at the next reset.
    CreateUserTexture(slot, u.Kind, u.Width, u.Height, name);
  }
  KX_RestoreVertexShaders();
  KX_RestorePixelShaders();
}
