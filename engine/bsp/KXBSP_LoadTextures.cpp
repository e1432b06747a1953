// The pictures a level loads: its lightmaps from the package, the picture
// or shader of each texture record from "leveltex", bump maps beside them,
// and the 16-bit packing of lightmap texels.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include <d3d8.h>
#include <direct.h>

#include "KXBSP_Internal.h"
#include "KXGFX.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Init.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"

namespace {

// Fills a level's lightmap buffers and its tables of texture and shader indices, and builds the
// lookup tables that turn 8-bit channels into 16-bit texels. Each lightmap is read twice under one
// name, once into memory for the lights to work on and once as a texture. Stage, format, multi and
// mipmap settings are shared engine state, so they are set ahead of the KX_LoadTexture calls they
// are meant for. The packing tables come last, since they follow the pixel format of a loaded
// lightmap texture.
constexpr int32_t kLightmapBytes = KXBSP_LIGHTMAP_SIZE * KXBSP_LIGHTMAP_SIZE * 4;

// One set for the whole program: building the tables for another level overwrites it, and the
// light upload reads it through KXBSP_Packing.
KXBSP_PackingTables g_packing;

}  // namespace

void KXBSP_LoadLightmaps(KXBSP_Level* level) {
  const uint32_t count = level->NumLightmaps;
  level->Lightmaps = (KXBSP_Lightmap*)KX_malloc(count * sizeof(KXBSP_Lightmap));
  level->LightmapTextures = (int32_t*)KX_malloc(count * sizeof(int32_t));
  if (!level->Lightmaps || !level->LightmapTextures) {
    // Both arrays exist or neither does. With the count at zero, later loops over the lightmaps do
    // nothing and the level loads without them.
    if (level->Lightmaps) KX_free(level->Lightmaps);
    if (level->LightmapTextures) KX_free(level->LightmapTextures);
    level->Lightmaps = nullptr;
    level->LightmapTextures = nullptr;
    level->NumLightmaps = 0;
    return;
  }
  KX_SetTextureStage(1);
  KX_SetTextureMulti(1);
  KX_Settings.MipMapLevels = -1;
  KX_SetTextureFormat(KX_Globals.FormatRGBA8888 >= 0 ? KX_BASE_RGBA8888 : KX_BASE_RGB565);
  for (uint32_t i = 0; i < count; ++i) {
    char name[32];
    // With Id "town" and i = 3 the name is "townlm3.tga"; a longer result is cut to 31 characters.
    std::snprintf(name, sizeof name, "%slm%u.tga", level->Id, i);
    KXBSP_Lightmap& lightmap = level->Lightmaps[i];
    int32_t width = 0, height = 0;
    uint8_t* pixels = KX_LoadTGA(name, &width, &height);
    if (!pixels || width != KXBSP_LIGHTMAP_SIZE || height != KXBSP_LIGHTMAP_SIZE) {
      // The lights work on 128 x 128 texels: a lightmap that is not one
      // starts black.
      KX_LOG("Lightmap %s is missing or not %i x %i", name, KXBSP_LIGHTMAP_SIZE, KXBSP_LIGHTMAP_SIZE);
      if (pixels) KX_free(pixels);
      pixels = (uint8_t*)KX_malloc(kLightmapBytes);
    } else {
      // Swaps the first and third byte of each texel, so 10, 20, 30, 255 becomes 30, 20, 10, 255.
      // The lights add blue to byte 0 and red to byte 2, and copy rows unchanged into 32-bit
      // textures.
      for (int32_t p = 0; p < kLightmapBytes; p += 4) std::swap(pixels[p], pixels[p + 2]);
    }
    lightmap.Unlit = pixels;
    lightmap.Working = (uint8_t*)KX_malloc(kLightmapBytes);
    // Either buffer may be null after a failed allocation; LightFace skips such a lightmap.
    if (lightmap.Unlit && lightmap.Working) std::memcpy(lightmap.Working, lightmap.Unlit, kLightmapBytes);
    level->LightmapTextures[i] = KX_LoadTexture(name);
  }
}

void KXBSP_FindTextures(KXBSP_Level* level) {
  const uint32_t count = level->NumTextures;
  level->TextureImages = (int32_t*)KX_malloc(count * sizeof(int32_t));
  level->TextureShaders = (int32_t*)KX_malloc(count * sizeof(int32_t));
  if (!level->TextureImages || !level->TextureShaders) return;
  const bool bumpFormat = KX_Globals.FormatV8U8 >= 0;
  for (uint32_t i = 0; i < count; ++i) {
    KX_SetTextureStage(0);
    KX_SetTextureFormat(KX_BASE_RGB565);
    KX_SetTextureMulti(1);
    KX_Settings.MipMapLevels = -1;
    level->TextureShaders[i] = KXBSP_NO_SHADER;
    const char* textureName = level->Textures[i].Name;

    const int32_t shader = KXBSP_FindShader(textureName);
    // A shader takes precedence over a picture of the same name. The first frame of its first
    // stage stands in as the image, or index 0 if it has no stages.
    if (shader >= 0) {
      const KXBSP_ShaderRecord* record = KXBSP_Globals.Shaders[shader].Record;
      level->TextureShaders[i] = shader;
      level->TextureImages[i] = record->NumStages > 0 ? record->Stages[0].FrameTextures[0] : 0;
      continue;
    }

    // Only the part after the last slash is searched for: "walls/brick" becomes "brick".
    const char* slash = std::strrchr(textureName, '/');
    const char* fileName = slash ? slash + 1 : textureName;
    // Each round returns to the start folder first, because the round before may have left the
    // current folder at "leveltex" and the change below starts from there.
    KX_GoStartPath();
    char found[KXBSP_PATH_SIZE];
    if (_chdir(KXBSP_LEVEL_TEXTURES) != 0 || !KXBSP_FindImageFile(fileName, found)) {
      level->TextureImages[i] = 0;
      continue;
    }
    level->TextureImages[i] = KX_LoadTexture(found);
    if (level->TextureImages[i] < 0) KX_LOG("Texture not found: %s", textureName);

    char bump[KXBSP_PATH_SIZE];
    // For "brick" this is "brick_b.pcx". snprintf returns the full length wanted, so a name that
    // would be cut short is skipped instead of matching some other file.
    if (std::snprintf(bump, sizeof bump, "%s_b.pcx", fileName) < (int)sizeof bump && bumpFormat &&
        KXBSP_HasFile(bump)) {
      KX_SetTextureStage(1);
      KX_SetTextureFormat(KX_BASE_V8U8);
      KX_SetTextureMulti(1);
      KX_Settings.MipMapLevels = -1;
      KX_LoadTexture(bump);
      KX_SetTextureStage(0);
      KX_SetTextureFormat(KX_BASE_RGB565);
    }
  }
  // The search went through "leveltex"; the load ends where the stage
  // pictures' loading ends too.
  KX_GoStartPath();
}

KXBSP_PackingTables& KXBSP_Packing(void) { return g_packing; }

void KXBSP_PreparePacking(const KXBSP_Level* level) {
  const KX_GlobalsRecord& g = KX_Globals;
  // With a 32-bit format the lightmaps are loaded as such and need no packing. Otherwise the first
  // lightmap speaks for the rest, as they are all loaded with one format setting.
  if (g.FormatRGBA8888 >= 0 || level->NumLightmaps == 0 || !level->LightmapTextures) return;
  const int32_t index = level->LightmapTextures[0];
  if (index < 0 || index >= g.NumTextures || !g.Textures || !g.Textures[index].DeviceTexture) return;
  auto* texture = (IDirect3DTexture8*)g.Textures[index].DeviceTexture;
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) return;
  KXBSP_BuildPackingTables(surface);
  // GetSurfaceLevel added a reference, which is given back here.
  surface->Release();
}

void KXBSP_BuildPackingTables(KX_Surface* surface) {
  KX_RGBInfo info{};
  GetRGBInfo(surface, &info);
  // The count of set mask bits is the channel's width, and the low bits beyond it are dropped, not
  // rounded. With 5 bits and shift 11, the loss is 3 and 255 becomes 31 << 11 = 0xF800, while 7
  // becomes 0. An empty mask gives a loss of 8 and a table of zeros.
  auto fill = [](uint16_t* table, uint8_t mask, uint8_t shift) {
    const int loss = 8 - std::popcount((unsigned)mask);
    for (int v = 0; v < 256; ++v) table[v] = (uint16_t)((v >> loss) << shift);
  };
  fill(g_packing.Red, info.RedMask, info.RedShift);
  fill(g_packing.Green, info.GreenMask, info.GreenShift);
  fill(g_packing.Blue, info.BlueMask, info.BlueShift);
  g_packing.Built = true;
}
