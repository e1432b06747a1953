// The terrain: a repeating heightfield drawn from a camera-following window
// of tiles, its height queries, and the tile map file that names each tile's
// material.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"
#include "KX_Surface.h"

// One loaded image set: heightfield, shade map and tile map.
struct KX_TerrainImageSet {
  KX_Surface* Heightfield;  // 8-bit, one byte per grid point, row-major
  KX_Surface* Shade;        // 8-bit, the heightfield's size
  int16_t* TileMap;         // material numbers, heightfield width per row
};

struct KX_Terrain {
  KX_TerrainImageSet Sets[3];
  uint32_t Flags;  // value 2: make an empty shade surface when none is named
  int32_t ViewRange;
  int32_t Width;
  int32_t Height;
  float TextureScale;
  int32_t CellSize;
  int32_t HeightScale;  // negative draws the terrain mirrored in y
  float ColumnExtent;   // width x cell size
  float RowExtent;      // height x cell size
  float ZOriginOffset;
  float XOriginOffset;
  int32_t CameraTileColumn;
  int32_t CameraTileRow;
  int32_t BuiltTileColumn;  // -1: never built
  int32_t BuiltTileRow;
  int32_t Spare;
  // Entries each set's tile map holds (a map may be shorter than width x
  // height; entries past it read as -1).
  int32_t TileMapEntries[3];
};

struct KX_TerrainQuadNode {
  int32_t FirstColumn, FirstRow, LastColumn, LastRow;
  KX_TerrainQuadNode* Children[4];
  float Box[6];  // min x, max x, min y, max y, min z, max z
  float Corners[8][3];
  float Transformed[8][3];
  int32_t Outcodes[8];
  int32_t Size;
  int32_t TileIndex;
};

struct KX_TerrainTile {
  uint8_t Present;
  int16_t Material;  // negative: not drawn
  IDirect3DVertexBuffer8* VertexBuffer;
  IDirect3DIndexBuffer8* IndexBuffer;
  uint32_t VertexFormat;
  uint32_t VertexSize;
  int16_t IndexCount;
  int16_t VertexCount;
  float Box[6];  // min x, max x, min y, max y, min z, max z
};

struct KX_TerrainGlobalsRecord {
  int32_t TilesPresent;
  int32_t TilesDrawn;
  int32_t TexCoordSets;
  float DetailRepeat;
  int32_t TileSize;
  float TexInsetLow;
  float TexInsetHigh;
  float TextureStep;
  float TextureOffset;
  int32_t CellsPerTexture;
  int32_t ColourImageSize;
  float CullMatrix[16];
  int32_t TilesPerSide;
  float WindowOriginX;
  float WindowOriginZ;
  KX_TerrainQuadNode* QuadRoot;
  uint16_t* IndexWork;
  int32_t NoWrap;
};

KX_API KX_TerrainGlobalsRecord KX_TerrainGlobals;

KX_API KX_TerrainGlobalsRecord* KX_GetTerrainGlobals(void);

// The largest view range a terrain takes, in cells. The whole window of
// ((2 x range) / tile size + 2)^2 tiles, each with its own device buffers, is
// made at once and rebuilt whenever the camera enters another tile; at this
// range that is 66 x 66 tiles, seventeen times the demo's window of range 56.
#define KX_MAX_TERRAIN_VIEW_RANGE 256

// A new terrain with its window of tiles and their device buffers; null when
// the record cannot be allocated, or when the view range is negative, above
// KX_MAX_TERRAIN_VIEW_RANGE or makes a window whose sizes do not fit (logged).
KX_API KX_Terrain* KX_AllocateTerrain(int32_t viewRange, uint32_t flags, int32_t cellSize, int32_t heightScale,
                                      int32_t spare);
KX_API void KX_LoadTerrain(KX_Terrain* terrain, int32_t set, const char* heightfieldFile, const char* tileMapFile,
                           const char* shadeFile, float textureDivisor);
KX_API void KX_UpdateTerrain(KX_Terrain* terrain);
KX_API KX_Terrain* KX_TerrainModify(KX_Terrain* terrain);
KX_API void KX_TransformTerrain(KX_Terrain* terrain);
KX_API float KX_GetTerrainHeight(KX_Terrain* terrain, float x, float z, KX_Surface* heightfield,
                                 const int16_t* tileMap);
KX_API uint8_t KX_GetTerrainByte(KX_Terrain* terrain, int32_t row, int32_t column, KX_Surface* surface);
KX_API void KX_PutTerrainByte(KX_Terrain* terrain, int32_t row, int32_t column, KX_Surface* surface,
                              uint8_t value);
KX_API int16_t KX_GetTerrainWord(KX_Terrain* terrain, int32_t row, int32_t column, const int16_t* words);
KX_API void KX_FreeTerrain(KX_Terrain* terrain);

// Tile map files: the entry array, or null when the file (or the member of
// the current older-format library) is missing. A wrong header or a short
// file ends the process with exit code 1.
KX_API int16_t* ReadTileMap(const char* file);
