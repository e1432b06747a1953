// A level's terrain: the heightfield and tile map, the detail texture, the
// tile textures cut from the colour image with their materials and the
// 16-bit copies the terrain shadows draw into, and the fog.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KXGFX.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_MaterialInternal.h"
#include "KX_Memory.h"
#include "KX_RenderState.h"
#include "KX_Terrain.h"
#include "KX_TerrainInternal.h"
#include "KX_Texture.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_TerrainShadows.h"

namespace {

constexpr float kInsetLow = 0.01125f;
constexpr float kInsetHigh = 0.98875f;

// Material slot i + 1 of tile i, written in place.
void TileMaterial(int32_t slot, int32_t texture) {
  KX_Material& m = KX_Globals.MaterialTable[slot];
  std::memset(&m, 0, sizeof m);
  KX_SetMaterialName(&m, KX_Globals.Textures[texture].Name);
  KX_SetMaterialColor(&m, 255, 255, 255);
  KX_SetMaterialTexture(&m, texture);
  KX_SetMaterialEnvironmentMap(&m, 0);
  KX_SetMaterialAlpha(&m, 255);
  m.StageTextures[0] = Terrain_Globals.DetailTexture;
  KX_SetMaterialMethod(&m, KX_TerrainGlobals.TexCoordSets != 1 ? 112 : 8);
  KX_SetMaterialColor(&m, 255, 255, 255);
  KX_SetMaterialAlpha(&m, 255);
  KX_SetMaterialSpecular(&m, 0, 0, 0, 0);
}

// The tile texture's top level copied into both 16-bit buffers, never more
// than the level holds.
void CopyTileForShadows(TW_ShadowTile& tile, int32_t texture, int32_t size) {
  auto* device = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[texture].DeviceTexture);
  D3DLOCKED_RECT locked{};
  D3DSURFACE_DESC desc{};
  if (!device || FAILED(device->GetLevelDesc(0, &desc)) || FAILED(device->LockRect(0, &locked, nullptr, 0)) ||
      !locked.pBits) {
    KX_FatalError("Cannot lock terrain page", KX_Globals.Textures[texture].Name);
    return;
  }
  const int32_t rows = std::min<int32_t>(size, int32_t(desc.Height));
  const int32_t columns = std::min<int32_t>(size, std::min<int32_t>(int32_t(desc.Width), locked.Pitch / 2));
  for (int32_t y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
    std::memcpy(tile.Clean + y * size, row, size_t(columns) * 2);
    std::memcpy(tile.Working + y * size, row, size_t(columns) * 2);
  }
  device->UnlockRect(0);
}

void BuildTiles() {
  TW_GlobalsRecord& g = Terrain_Globals;
  KX_Settings.MipMapLevels = 1;
  KX_SetTextureFormat(0);
  KX_SetTextureStage(0);
  if (KX_Globals.MaterialCount < 1 && !KX_GrowMaterialTable()) return;
  KX_SetMaterialName(&KX_Globals.MaterialTable[0], "NULL");
  KX_SetMaterialMethod(&KX_Globals.MaterialTable[0], 0);

  int32_t w = 0, h = 0;
  uint8_t* image = KX_LoadJPG("terrain.jpg", &w, &h);
  if (!image) {
    KX_FatalError("Cannot open terrain.jpg", "terrain.jpg");
    return;
  }
  const int32_t size = g.TileSize;
  const int32_t perRow = size > 0 ? w / size : 0;
  const int32_t rows = size > 0 ? h / size : 0;
  if (size <= 0 || perRow < 1 || rows < 1)
    KX_LOG("Terrain: colour image %i x %i holds no tile of %i pixels", w, h, size);
  // A colour image that is not square makes only the tiles it holds.
  int64_t count = int64_t(perRow) * rows;
  if (count > TW_MAX_TILES) {
    KX_LOG("Terrain: %lli tiles; only the first %i are made", (long long)count, TW_MAX_TILES);
    count = TW_MAX_TILES;
  }
  g.TileCount = int32_t(count);
  // The tile materials are written in place: the table must reach them.
  while (KX_Globals.MaterialCount <= g.TileCount)
    if (!KX_GrowMaterialTable()) break;

  const bool shadows = LevelInfo.NoTerrainShadows == 0;
  int32_t i = 0;
  for (int32_t ty = 0; ty < rows && i < g.TileCount; ++ty) {
    for (int32_t tx = 0; tx < perRow && i < g.TileCount; ++tx, ++i) {
      TW_ShadowTile& tile = g.Tiles[i];
      if (shadows) {
        tile.Clean = static_cast<uint16_t*>(KX_malloc(uint32_t(size) * uint32_t(size) * 2));
        tile.Working = static_cast<uint16_t*>(KX_malloc(uint32_t(size) * uint32_t(size) * 2));
      }
      // The texture takes the block over.
      auto* block = static_cast<uint8_t*>(KX_malloc(uint32_t(size) * uint32_t(size) * 4));
      if (!block) {
        KX_FatalError("Cannot allocate page data", "terrain.jpg");
        break;
      }
      // Seams: the last column comes from the tile to the right, the last
      // row from the tile below, where those exist.
      for (int32_t y = 0; y < size; ++y) {
        const int32_t sy = (y == size - 1 && ty + 1 < rows) ? (ty + 1) * size : ty * size + y;
        const uint8_t* src = image + (size_t(sy) * size_t(w) + size_t(tx) * size_t(size)) * 4;
        uint8_t* dst = block + size_t(y) * size_t(size) * 4;
        std::memcpy(dst, src, size_t(size) * 4);
        if (tx + 1 < perRow) std::memcpy(dst + size_t(size - 1) * 4, src + size_t(size) * 4, 4);
      }
      char name[32];
      std::snprintf(name, sizeof name, "tile%i", i);
      const int32_t texture = KX_AddTexture32(name, block, size, size);
      g.TileTextures[i] = texture;
      tile.Texture = texture;
      if (texture < 0) continue;
      if (shadows && tile.Clean && tile.Working) CopyTileForShadows(tile, texture, size);
      TileMaterial(i + 1, texture);
    }
  }
  InitializeShadows();
  KX_free(image);
}

// The level's terrain: the record, its heightfield and tile map, then the
// window of tiles, which is made only when the view range fits the
// heightfield. A window wider or deeper than the heightfield would show the
// same ground twice (or, on a finite terrain, tiles never drawn), and its
// tiles and device buffers grow with the square of the range, so a range
// from a damaged file could hold the load for minutes. Null when refused,
// through the fatal-error path: nothing is then drawn of the terrain.
KX_Terrain* MakeTerrain(const TW_LevelInfoRecord& li) {
  const int32_t range = li.ViewRange;
  KX_Terrain* t = KX_AllocateTerrainRecord(range, 1, int32_t(li.CellSize), int32_t(li.HeightScale), 0);
  KX_TerrainGlobals.TexInsetLow = kInsetLow;
  KX_TerrainGlobals.TexInsetHigh = kInsetHigh;
  if (!t) {
    const bool refused = range < 0 || range > KX_MAX_TERRAIN_VIEW_RANGE;
    KX_FatalError(refused ? "Terrain view range does not fit the heightfield" : "Cannot allocate terrain",
                  "TW_LoadTerrain");
    return nullptr;
  }
  KX_LoadTerrain(t, 1, "height.tga", "map1.wmp", "shade1.pcx", 32);
  const int64_t side = 2 * int64_t(range);
  if (side > t->Width || side > t->Height) {
    KX_LOG("Terrain: a view range of %i cells makes a window of %lli cells; the heightfield is %i x %i",
           range, (long long)side, t->Width, t->Height);
    KX_FreeTerrain(t);
    KX_FatalError("Terrain view range does not fit the heightfield", "TW_LoadTerrain");
    return nullptr;
  }
  if (!KX_CreateTerrainWindow(t)) {
    KX_FreeTerrain(t);
    KX_FatalError("Cannot allocate terrain", "TW_LoadTerrain");
    return nullptr;
  }
  return t;
}

}  // namespace

void TW_LoadTerrain(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  TW_LevelInfoRecord& li = LevelInfo;
  KX_SetTextureStage(1);
  KX_SetTextureMulti(1);
  if (li.DetailTexture) {
    KX_Settings.MipMapLevels = -1;
    KX_SetTextureFormat(0);
    g.DetailTexture = KX_LoadTexture("detail.pcx");
    KX_Settings.MipMapLevels = 1;
    KX_TerrainGlobals.TexCoordSets = 2;
    KX_TerrainGlobals.DetailRepeat = li.DetailRepeat;
    KX_SetTextureStage(0);
  } else {
    KX_Settings.MipMapLevels = 1;
    KX_TerrainGlobals.TexCoordSets = 1;
  }
  g.Terrain = MakeTerrain(li);
  // Set or cleared by every level: a flag left by a finite level would stop
  // the next repeating one from repeating.
  KX_TerrainGlobals.NoWrap = li.NoWrap ? 1 : 0;
  if (g.Terrain) BuildTiles();
  li.FogColor = KXGFX_MakeColor(li.FogRed, li.FogGreen, li.FogBlue);
  KX_SetFogColor(li.FogColor);
  KX_SetFogRange(li.FogStart, li.FogEnd);
  KX_SetFogState(li.FogFlags & 1 ? 1 : 0);
}
