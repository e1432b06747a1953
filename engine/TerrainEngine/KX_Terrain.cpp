// The terrain record: allocation with its tile buffers, loading of the image
// sets, grid access with wrapping, height queries and freeing.
#include <cmath>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_TerrainInternal.h"
#include "KX_Texture.h"
#include "KX_VertexBuffer.h"

namespace {

// Keeps a terrain from allocation to release. KX_AllocateTerrain makes the record and a square
// window of tile buffers, KX_LoadTerrain fills an image set and derives the sizes from it, and the
// byte, word and height functions then read with wrapping at the edges. The tile window, index
// work area and quadtree are globals rather than part of the record, so there is one window at a
// time and the old terrain must be freed before another is allocated. TileSize and TexCoordSets
// must be set before allocation, as the buffers are sized from them.
constexpr int32_t kSurfaceFormat8Bit = 41;
constexpr int32_t kTexturePixels = 128;  // side of one tile texture
constexpr uint32_t kShadeOnRequest = 2;
constexpr uint32_t kFormatPlain = 0x52, kFormatOneSet = 0x152, kFormatTwoSets = 0x252;
// Sizes pair with the formats above: each texture coordinate set adds 8 bytes, giving 28, 36 and
// 44. Change a format and its size together.
constexpr uint32_t kSizePlain = 28, kSizeOneSet = 36, kSizeTwoSets = 44;

KX_TerrainModule g_module;

void VertexFormat(uint32_t& format, uint32_t& size) {
  switch (KX_TerrainGlobals.TexCoordSets) {
    case 1: format = kFormatOneSet, size = kSizeOneSet; break;
    case 2: format = kFormatTwoSets, size = kSizeTwoSets; break;
    default: format = kFormatPlain, size = kSizePlain; break;
  }
}

// A palettised picture file into an 8-bit surface, its palette dropped;
// null for other kinds.
KX_Surface* LoadIndexed(const char* file) {
  // The loaders want somewhere to put the palette; it is dropped on return, because the pixel
  // indices themselves are the data.
  uint8_t palette[768];
  switch (KX_GetImageType(file)) {
    case KX_IMAGE_PCX: KX_DebugMessage("Loading PCX", file); return KX_LoadPCX(file, palette);
    case KX_IMAGE_LBM: KX_DebugMessage("Loading LBM", file); return KX_LoadLBM(file, palette);
    case KX_IMAGE_BMP: KX_DebugMessage("Loading BMP", file); return KX_LoadBMP(file, palette);
    default: return nullptr;
  }
}

// The red channel of a TGA picture as an 8-bit surface.
KX_Surface* LoadTGAHeights(const char* file) {
  KX_DebugMessage("Loading TGA", file);
  int32_t width = 0, height = 0;
  uint8_t* pixels = KX_LoadTGA(file, &width, &height);
  if (!pixels) {
    KX_FatalError("Cannot open heightfield TGA", file);
    return nullptr;
  }
  KX_Surface* surface = KX_AllocateSurface(width, height, kSurfaceFormat8Bit);
  int32_t pitch = 0;
  auto* bytes = surface ? static_cast<uint8_t*>(KX_LockSurface(surface, &pitch)) : nullptr;
  if (!bytes) {
    KX_FatalError("Cannot get heightfield surface", file);
    // From here on two things are owned, the surface and the pixels, and both must go on failure.
    if (surface) KX_FreeSurface(surface);
    KX_free(pixels);
    return nullptr;
  }
  // The picture is packed at 4 bytes a pixel while surface rows are pitch bytes apart. At width
  // 256, row 2, column 3 reads byte (2 * 256 + 3) * 4 = 2,060.
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) bytes[r * pitch + c] = pixels[(size_t(r) * width + c) * 4];
  KX_UnlockSurface(surface);
  KX_free(pixels);
  return surface;
}

// Cells per texture from the colour image size and the heightfield width,
// kept within 1..128 (outside it the divisions below would fail).
void ComputeCellsPerTexture(const KX_Terrain* terrain) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  if (terrain->Width <= 0) return;  // no heightfield: nothing is ever built
  const int32_t pixelsPerCell = g.ColourImageSize / terrain->Width;
  // A 2,048 pixel image over 256 cells gives 8 pixels a cell and 128 / 8 = 16 cells a texture. A
  // heightfield wider than the image gives 0 pixels a cell, so 129 is used to avoid dividing by
  // zero and is then cut to 128.
  int32_t cells = pixelsPerCell > 0 ? kTexturePixels / pixelsPerCell : kTexturePixels + 1;
  if (cells < 1 || cells > kTexturePixels) {
    KX_LOG("Terrain: width %i does not fit colour image size %i; cells per texture kept in 1..128",
           terrain->Width, g.ColourImageSize);
    cells = cells < 1 ? 1 : kTexturePixels;
  }
  g.CellsPerTexture = cells;
  g.TextureStep = 1.0f / float(cells);
}

// Brings a coordinate into [0, extent] (the extent itself stays) by the
// remainder; null for a value that no remainder can reduce.
bool ReduceCoordinate(float& v, float extent) {
  if (!std::isfinite(v) || !(extent > 0)) return false;
  if (v < 0 || v > extent) {
    // The remainder keeps the sign of v, hence the addition below: with extent 1000, 2300 becomes
    // 300 and -250 becomes 750.
    v = std::fmod(v, extent);
    if (v < 0) v += extent;
  }
  return true;
}

// The caller holds the surface lock, so several reads can share one.
uint8_t ReadByte(const uint8_t* bytes, int32_t pitch, const KX_Terrain* t, int32_t row, int32_t column) {
  return bytes[KX_WrapTerrainIndex(row, t->Height) * pitch + KX_WrapTerrainIndex(column, t->Width)];
}

}  // namespace

// TextureStep must stay 1 / CellsPerTexture, here 1 / 8 = 0.125. Loading a terrain with a
// heightfield replaces both.
KX_TerrainGlobalsRecord KX_TerrainGlobals = {
    .TexCoordSets = 1,
    .DetailRepeat = 4.0f,
    .TileSize = 8,
    .TextureStep = 0.125f,
    .CellsPerTexture = 8,
    .ColourImageSize = 2048,
};

KX_TerrainGlobalsRecord* KX_GetTerrainGlobals(void) { return &KX_TerrainGlobals; }
KX_TerrainModule& KX_TerrainState() { return g_module; }

int32_t KX_WrapTerrainIndex(int32_t index, int32_t count) {
  if (count <= 0) return 0;
  // The remainder of a negative number is negative or zero, so count is added back: with count
  // 256, -1 gives 255 and 256 gives 0.
  index %= count;
  return index < 0 ? index + count : index;
}

// Makes the record alone and resets the shared tile state, without tiles or images. Null comes
// back for a view range outside the limit or when memory runs out.
KX_Terrain* KX_AllocateTerrainRecord(int32_t viewRange, uint32_t flags, int32_t cellSize, int32_t heightScale,
                                     int32_t spare) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  // Whatever an earlier terrain left is the caller's to free first.
  g.IndexWork = nullptr;
  g.QuadRoot = nullptr;
  g.TilesPerSide = 0;
  g_module = {};
  if (viewRange < 0 || viewRange > KX_MAX_TERRAIN_VIEW_RANGE) {
    KX_LOG("Terrain: a view range of %i cells is outside 0..%i; no terrain is made", viewRange,
           KX_MAX_TERRAIN_VIEW_RANGE);
    return nullptr;
  }
  auto* t = static_cast<KX_Terrain*>(KX_malloc(sizeof(KX_Terrain)));
  if (!t) return nullptr;
  // KX_FreeTerrain tells loaded images from absent ones by null, so the record must start zeroed.
  std::memset(t, 0, sizeof *t);
  t->Flags = flags;
  t->ViewRange = viewRange;
  t->CellSize = cellSize;
  t->HeightScale = heightScale;
  // -1 matches no tile position, so nothing counts as built yet.
  t->BuiltTileColumn = -1;
  t->BuiltTileRow = -1;
  t->Spare = spare;
  g.TexInsetLow = KX_Settings.TexCoordMin;
  g.TexInsetHigh = KX_Settings.TexCoordMax;
  return t;
}

bool KX_CreateTerrainWindow(KX_Terrain* t) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  if (!t || t->ViewRange < 0 || t->ViewRange > KX_MAX_TERRAIN_VIEW_RANGE) return false;
  // TileSize divides the view range below, so it must be at least 1.
  if (g.TileSize < 1) g.TileSize = 1;
  // Every size in 64 bits: a tile's strip must stay within 16-bit indices,
  // and each block within the allocator's 32-bit size.
  const int64_t tileSize = g.TileSize;
  const int64_t vertices = (tileSize + 1) * (tileSize + 1);
  const int64_t indices = tileSize * tileSize * 12;
  // With tile size 8 and view range 32, a tile has 9 * 9 = 81 vertices and 8 * 8 * 12 = 768
  // indices, and the window is 64 / 8 + 2 = 10 tiles a side, 100 in all.
  const int64_t n = (2 * int64_t(t->ViewRange)) / tileSize + 2;
  const int64_t tiles = n * n;
  // 65,536 vertices still fit, since 16-bit indices reach 65,535; that makes 255 cells the largest
  // tile.
  if (vertices > int64_t(UINT16_MAX) + 1 || indices * 2 > int64_t(UINT32_MAX) ||
      tiles * int64_t(sizeof(KX_TerrainTile)) > int64_t(UINT32_MAX)) {
    KX_LOG("Terrain: tiles of %i cells in a view range of %i cells do not fit; no tile is made",
           g.TileSize, t->ViewRange);
    return false;
  }
  g.TilesPerSide = int32_t(n);
  g.IndexWork = static_cast<uint16_t*>(KX_malloc(uint32_t(indices * 2)));
  g_module.Tiles = static_cast<KX_TerrainTile*>(KX_malloc(uint32_t(tiles * int64_t(sizeof(KX_TerrainTile)))));
  // If either block is missing the other is freed and the globals are reset, so that a later
  // KX_FreeTerrain finds nothing left to release.
  if (!g.IndexWork || !g_module.Tiles) {
    if (g.IndexWork) KX_free(g.IndexWork);
    if (g_module.Tiles) KX_free(g_module.Tiles);
    g.IndexWork = nullptr;
    g.TilesPerSide = 0;
    g_module = {};
    return false;
  }
  g_module.TileCount = int32_t(tiles);
  uint32_t format = 0, size = 0;
  VertexFormat(format, size);
  const int32_t index32 = KX_Settings.Index32;
  KX_Settings.Index32 = 0;  // tile strips always use 16-bit indices
  for (int32_t i = 0; i < g_module.TileCount; ++i) {
    KX_TerrainTile& tile = g_module.Tiles[i];
    std::memset(&tile, 0, sizeof tile);
    tile.Material = -1;
    tile.VertexFormat = format;
    tile.VertexSize = size;
    tile.VertexBuffer = KX_MakeVertexBuffer(format, size, int32_t(vertices), 0);
    tile.IndexBuffer = KX_MakeIndexBuffer(int32_t(indices), 0);
  }
  // The setting is shared with the rest of the engine, shadow volumes among them, so it must be
  // put back once the tiles are made.
  KX_Settings.Index32 = index32;
  KX_BuildTerrainQuadTree(t);
  return true;
}

KX_Terrain* KX_AllocateTerrain(int32_t viewRange, uint32_t flags, int32_t cellSize, int32_t heightScale,
                               int32_t spare) {
  KX_Terrain* t = KX_AllocateTerrainRecord(viewRange, flags, cellSize, heightScale, spare);
  if (t && !KX_CreateTerrainWindow(t)) {
    // The failed window has already cleaned up after itself; this releases the record.
    KX_FreeTerrain(t);
    return nullptr;
  }
  return t;
}

// Loads one of the sets 1 to 3; another number changes just the texture scale and the cells per
// texture. A missing file name skips that image.
void KX_LoadTerrain(KX_Terrain* terrain, int32_t set, const char* heightfieldFile, const char* tileMapFile,
                    const char* shadeFile, float textureDivisor) {
  if (!terrain) return;
  // The divisor must not be zero, as its reciprocal is stored.
  terrain->TextureScale = 1.0f / textureDivisor;
  if (set >= 1 && set <= 3) {
    KX_TerrainImageSet& s = terrain->Sets[set - 1];
    if (heightfieldFile) {
      // TGA heights are read for set 1; in sets 2 and 3 a TGA file goes to LoadIndexed, which
      // returns null for it.
      if (set == 1 && KX_GetImageType(heightfieldFile) == KX_IMAGE_TGA)
        s.Heightfield = LoadTGAHeights(heightfieldFile);
      else
        s.Heightfield = LoadIndexed(heightfieldFile);
    }
    // The size comes from the set being loaded, so the latest call decides it. Without a
    // heightfield it is 0, which makes the queries below return 0.
    terrain->Width = s.Heightfield ? KX_GetSurfaceWidth(s.Heightfield) : 0;
    terrain->Height = s.Heightfield ? KX_GetSurfaceHeight(s.Heightfield) : 0;
    if (terrain->Width <= 0 || terrain->Height <= 0) terrain->Width = terrain->Height = 0;
    // The extents are where coordinates wrap: 256 cells of size 64 repeat after 16,384 units.
    terrain->ColumnExtent = float(terrain->Width) * float(terrain->CellSize);
    terrain->RowExtent = float(terrain->Height) * float(terrain->CellSize);
    if (tileMapFile) s.TileMap = KX_ReadTileMapCounted(tileMapFile, &terrain->TileMapEntries[set - 1]);
    if (shadeFile) {
      s.Shade = LoadIndexed(shadeFile);
    } else if ((terrain->Flags & kShadeOnRequest) && terrain->Width > 0) {
      // With no shade file but the flag set, a surface of the heightfield's size is made for
      // shading to be written into.
      s.Shade = KX_AllocateSurface(terrain->Width, terrain->Height, kSurfaceFormat8Bit);
    }
  }
  // Has to come after the width is known.
  ComputeCellsPerTexture(terrain);
}

// Locks and unlocks the surface for a single byte. A result of 0 can mean a stored zero, a missing
// surface or a failed lock.
uint8_t KX_GetTerrainByte(KX_Terrain* terrain, int32_t row, int32_t column, KX_Surface* surface) {
  if (!terrain || !surface || terrain->Width <= 0 || terrain->Height <= 0) return 0;
  int32_t pitch = 0;
  auto* bytes = static_cast<const uint8_t*>(KX_LockSurface(surface, &pitch));
  if (!bytes) return 0;
  const uint8_t value = ReadByte(bytes, pitch, terrain, row, column);
  KX_UnlockSurface(surface);
  return value;
}

void KX_PutTerrainByte(KX_Terrain* terrain, int32_t row, int32_t column, KX_Surface* surface, uint8_t value) {
  if (!terrain || !surface || terrain->Width <= 0 || terrain->Height <= 0) return;
  int32_t pitch = 0;
  auto* bytes = static_cast<uint8_t*>(KX_LockSurface(surface, &pitch));
  if (!bytes) return;
  // Positions wrap as they do for reading, so row -1 writes the last row.
  bytes[KX_WrapTerrainIndex(row, terrain->Height) * pitch + KX_WrapTerrainIndex(column, terrain->Width)] = value;
  KX_UnlockSurface(surface);
}

int16_t KX_GetTerrainWord(KX_Terrain* terrain, int32_t row, int32_t column, const int16_t* words) {
  if (!terrain || !words || terrain->Width <= 0 || terrain->Height <= 0) return 0;
  // The word array is packed, so rows are Width entries apart and no surface pitch is involved.
  return words[KX_WrapTerrainIndex(row, terrain->Height) * terrain->Width + KX_WrapTerrainIndex(column, terrain->Width)];
}

float KX_GetTerrainHeight(KX_Terrain* terrain, float x, float z, KX_Surface* heightfield, const int16_t*) {
  if (!terrain || !heightfield || terrain->CellSize <= 0 || terrain->Width <= 0) return 0;
  if (!ReduceCoordinate(x, terrain->ColumnExtent) || !ReduceCoordinate(z, terrain->RowExtent)) return 0;
  const int32_t cell = terrain->CellSize;
  // Positions are rounded to whole units, so the height changes in steps of one unit. Rounding can
  // also reach the extent itself; the cell past the end then wraps to the first.
  const int32_t X = int32_t(std::lround(x)), Z = int32_t(std::lround(z));
  const int32_t cx = X / cell, cz = Z / cell, fx = X % cell, fz = Z % cell;
  int32_t pitch = 0;
  auto* bytes = static_cast<const uint8_t*>(KX_LockSurface(heightfield, &pitch));
  if (!bytes) return 0;
  const float scale = float(terrain->HeightScale), s = 1.0f / float(cell);
  auto h = [&](int32_t r, int32_t c) { return float(ReadByte(bytes, pitch, terrain, r, c)) * scale; };
  const float h00 = h(cx, cz), h11 = h(cx + 1, cz + 1);
  float result;
  // The cell is split along its diagonal and each half is a flat triangle. With cell 10, fx 2, fz
  // 6 and corner heights h00 = 100, h01 = 110, h11 = 130, the result is 100 + 6 + 4 = 110. Both
  // formulas agree where fx equals fz, so there is no step across the diagonal.
  if (fx <= fz) {
    const float h01 = h(cx, cz + 1);
    result = h00 + (h01 - h00) * s * float(fz) + (h11 - h01) * s * float(fx);
  } else {
    const float h10 = h(cx + 1, cz);
    result = h00 + (h10 - h00) * s * float(fx) + (h11 - h10) * s * float(fz);
  }
  KX_UnlockSurface(heightfield);
  return result;
}

KX_Terrain* KX_TerrainModify(KX_Terrain* terrain) {
  // Puts back the value a new record starts with, so the window no longer counts as built at its
  // old place.
  if (terrain) terrain->BuiltTileColumn = -1;
  return terrain;
}

// Frees the shared tile state even when terrain is null, then the record and its images.
void KX_FreeTerrain(KX_Terrain* terrain) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  if (g.IndexWork) KX_free(g.IndexWork);
  g.IndexWork = nullptr;
  for (int32_t i = 0; i < g_module.TileCount; ++i) {
    KX_TerrainTile& tile = g_module.Tiles[i];
    if (tile.VertexBuffer) KX_FreeVertexBuffer(tile.VertexBuffer);
    if (tile.IndexBuffer) KX_FreeIndexBuffer(tile.IndexBuffer);
  }
  if (g_module.Tiles) KX_free(g_module.Tiles);
  // Clearing the module sets the tile count to 0, so a repeated call with null has no tiles to
  // free again.
  g_module = {};
  KX_FreeTerrainQuadTree();
  if (!terrain) return;
  for (KX_TerrainImageSet& s : terrain->Sets) {
    if (s.Heightfield) KX_FreeSurface(s.Heightfield);
    if (s.Shade) KX_FreeSurface(s.Shade);
    if (s.TileMap) KX_free(s.TileMap);
  }
  // The record goes last, because its images are reached through it.
  KX_free(terrain);
}
