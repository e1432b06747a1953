// Engine-internal parts of the terrain: the module's tile array, the two
// steps of allocation, the tile map reader with its entry count, and the
// hook its fatal file errors end in.
#pragma once

#include <cstdint>

#include "KX_Terrain.h"

// The module's one terrain window: n x n tiles, row-major.
struct KX_TerrainModule {
  KX_TerrainTile* Tiles;
  int32_t TileCount;
  bool NoTileMapLogged;  // "no tile map" is logged once per terrain
};
KX_TerrainModule& KX_TerrainState();

// KX_AllocateTerrain in two steps, so that the level loader can weigh the
// view range against the heightfield before any tile exists. The record
// alone (null when the range is refused or it cannot be allocated, logged),
// then its window of tiles, device buffers and quadtree (false when the
// sizes do not fit or the blocks cannot be allocated; nothing is then kept).
KX_Terrain* KX_AllocateTerrainRecord(int32_t viewRange, uint32_t flags, int32_t cellSize, int32_t heightScale,
                                     int32_t spare);
bool KX_CreateTerrainWindow(KX_Terrain* terrain);

// Reads a tile map and its entry count (first x second dimension).
int16_t* KX_ReadTileMapCounted(const char* file, int32_t* entries);

// A broken tile map ends the process with exit code 1 through this hook.
// When a replacement returns (the fuzz target's does), the reader cleans up
// and returns null. Null restores exit.
typedef void (*KX_TileMapExitProc)(int32_t code);
void KX_SetTileMapExit(KX_TileMapExitProc proc);

// Rebuilds every window tile around a camera cell (the window refresh).
void KX_RefreshTerrainTiles(KX_Terrain* terrain, int32_t cameraCellColumn, int32_t cameraCellRow);
// The triangle strip over `rows` rows of m vertices each into out: even rows
// left to right, odd rows right to left, joined by a repeated vertex so that
// every triangle keeps one winding. Returns the index count.
int32_t KX_BuildTerrainStrip(uint16_t* out, int32_t m, int32_t rows);
// Builds and frees the tile quadtree over the n x n window.
void KX_BuildTerrainQuadTree(KX_Terrain* terrain);
void KX_FreeTerrainQuadTree(void);
// Wraps a grid index into [0, count); 0 for an empty count.
int32_t KX_WrapTerrainIndex(int32_t index, int32_t count);
